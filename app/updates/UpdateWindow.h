#pragma once

#include "updates/UpdateUserDriver.h"

#include <QWidget>

class BarView;
class KitButton;
class Note;
class QHBoxLayout;
class ScrollArea;
class SectionCard;
class WrappedText;

// The update service's window, in the visual kit: the release found with
// its notes as plain text and the three choices, then the download's
// progress, then a closing message.
class UpdateWindow final : public QWidget, public UpdateUserDriver {
    Q_OBJECT
public:
    enum class Mode { Hidden, Checking, Found, Downloading, Installing, Message };

    explicit UpdateWindow(QWidget *parent = nullptr);

    void setCancel(std::function<void()> cancel) override { m_cancel = std::move(cancel); }
    void showChecking() override;
    void showUpdateFound(const Release &release, const QString &runningVersion,
                         std::function<void(UpdateChoice)> reply) override;
    void showDownloadProgress(qint64 received, qint64 total) override;
    void showInstalling() override;
    void showMessage(const QString &title, const QString &text, bool problem) override;
    void dismiss() override;

    // What a person sees, for tests.
    Mode mode() const { return m_mode; }
    QString title() const;
    QString detail() const;
    QString notes() const;
    // Shown and enabled, by its text as given (not as drawn).
    KitButton *button(const QString &text) const;
    BarView *progressBar() const { return m_bar; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void enter(Mode mode, const QString &title, const QString &detail);
    void setButtons(const QList<KitButton *> &buttons);
    void reply(UpdateChoice choice);
    void present();

    Mode m_mode = Mode::Hidden;
    std::function<void()> m_cancel;
    std::function<void(UpdateChoice)> m_reply;
    SectionCard *m_card = nullptr;
    Note *m_detail = nullptr;
    ScrollArea *m_notesArea = nullptr;
    WrappedText *m_notes = nullptr;
    BarView *m_bar = nullptr;
    Note *m_progress = nullptr;
    Note *m_message = nullptr;
    QHBoxLayout *m_footer = nullptr;
    QList<KitButton *> m_buttons;
};
