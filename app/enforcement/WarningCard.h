#pragma once

#include "enforcement/PanelContent.h"
#include "status/WordStatus.h"

#include <QWidget>

#include <optional>

class KPIView;
class QAbstractButton;
class QVariantAnimation;
class ThemedLabel;
class WrappedText;

// The card of one notice on the warning panel. A fresh card is built for
// every notice, so nothing of an earlier one's countdown carries over.
class WarningCard final : public QWidget {
    Q_OBJECT
public:
    static constexpr int cardWidth = 360;
    static constexpr int timerBarHeight = 3;
    static constexpr qreal cornerRadius = 12;

    WarningCard(const PanelContent &content, const std::optional<Progress> &progress,
                const std::optional<QString> &otherLine, QWidget *parent = nullptr);

    // Share of the target done, in whole percent: rounded half away from zero,
    // at most 100, 0 without a target.
    static int percent(const std::optional<Progress> &progress);

    const PanelContent &content() const { return m_content; }
    int remaining() const { return m_remaining; }
    void setRemaining(int seconds);
    // Empties the timer bar linearly over `msecs`.
    void runTimerBar(int msecs);
    qreal timerFraction() const { return m_timerFraction; }

    // What is on the card, for tests.
    QString countdownText() const; // empty without a countdown
    bool showsProgress() const { return m_progressBox != nullptr; }
    QList<KPIView *> figures() const;
    QString percentText() const;
    std::optional<QString> otherLineText() const;
    QAbstractButton *dismissButton() const { return m_dismiss; }
    QAbstractButton *writeButton() const { return m_write; }

Q_SIGNALS:
    void writeClicked();
    void dismissClicked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *header();
    QWidget *progressBox(const Progress &progress);
    QWidget *buttonRow();

    PanelContent m_content;
    int m_remaining = 0;
    qreal m_timerFraction = 1.0;
    ThemedLabel *m_countdown = nullptr;
    QWidget *m_progressBox = nullptr;
    ThemedLabel *m_percent = nullptr;
    WrappedText *m_otherLine = nullptr;
    QAbstractButton *m_dismiss = nullptr;
    QAbstractButton *m_write = nullptr;
    QVariantAnimation *m_timerBar = nullptr;
};
