#pragma once

#include <QWidget>

// Two small arrows, one above the other, that step a whole number up or
// down within a range. It shows no number: its caller's text does.
class Stepper final : public QWidget {
    Q_OBJECT
public:
    Stepper(int minimum, int maximum, QWidget *parent = nullptr);

    int value() const { return m_value; }
    // Any number, also one outside the range: a step from it lands inside.
    void setValue(int value) { m_value = value; update(); }
    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }

    QRect upRect() const;
    QRect downRect() const;
    QSize sizeHint() const override { return {22, 30}; }

Q_SIGNALS:
    // Only for the user's own steps, and only when the number changes.
    void stepped(int value);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void step(int by);

    int m_minimum;
    int m_maximum;
    int m_value;
};
