#pragma once

#include "kit/ThemeColor.h"

#include <QDialog>
#include <QString>

class NoPasteTextEdit;
class QAbstractButton;
class RoundedBox;
class ThemedLabel;

// The phrase window: shows the sentence, compares what the user types with
// it on every change, and lets them confirm only once the two match.
// Accepted on Confirm; rejected on Cancel, Escape or the close button.
class PhraseView : public QDialog {
    Q_OBJECT
public:
    static constexpr int inputHeight = 120;
    static constexpr int inputPadding = 6;

    explicit PhraseView(const QString &phrase, QWidget *parent = nullptr);

    QString phrase() const { return m_phrase; }
    NoPasteTextEdit *input() const { return m_input; }
    QAbstractButton *confirmButton() const { return m_confirm; }
    QAbstractButton *cancelButton() const { return m_cancel; }
    QString statusText() const;
    ThemeColor statusColor() const;
    ThemeColor inputOutline() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *buildCard();
    QWidget *buildButtonBar();
    void follow();
    void restyle();

    const QString m_phrase;
    QWidget *m_page = nullptr;
    QWidget *m_bar = nullptr;
    QWidget *m_rule = nullptr;
    NoPasteTextEdit *m_input = nullptr;
    RoundedBox *m_inputFrame = nullptr;
    ThemedLabel *m_status = nullptr;
    QAbstractButton *m_cancel = nullptr;
    QAbstractButton *m_confirm = nullptr;
};
