#pragma once

#include <QLineEdit>

// A line edit that says when it loses the keyboard focus, so a window can
// commit what was typed (it says nothing while it is being destroyed), and
// that keeps Return to itself: submitting a field is the field's own action
// (returnPressed), never also the window's default one.
class EditField final : public QLineEdit {
    Q_OBJECT
public:
    explicit EditField(const QString &placeholder = {}, QWidget *parent = nullptr);

Q_SIGNALS:
    void focusLost();

protected:
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};
