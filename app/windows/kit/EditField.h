#pragma once

#include <QLineEdit>

// A line edit that says when it loses the keyboard focus, so a window can
// commit what was typed. It says nothing while it is being destroyed.
class EditField final : public QLineEdit {
    Q_OBJECT
public:
    explicit EditField(const QString &placeholder = {}, QWidget *parent = nullptr);

Q_SIGNALS:
    void focusLost();

protected:
    void focusOutEvent(QFocusEvent *event) override;
};
