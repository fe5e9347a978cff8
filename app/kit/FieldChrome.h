#pragma once

#include <QWidget>

class QLineEdit;

// The frame around a text field: a soft fill and an outline that becomes a
// primary-coloured ring while the field has focus. The caller sets the
// field's font.
class FieldChrome : public QWidget {
    Q_OBJECT
public:
    // Takes `field` as its child.
    explicit FieldChrome(QLineEdit *field, QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    bool isFocused() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void restyle();

    QLineEdit *m_field;
};
