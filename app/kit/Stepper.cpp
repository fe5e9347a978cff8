/*
 * Paints two arrows in a fixed box and turns left clicks and the Up and Down keys into steps of
 * one. Both inputs meet in step, which clamps, stores, repaints and then signals, while setValue
 * in the header bypasses the clamp and the signal. Painting and hit testing use the same two
 * halves.
 */
#include "kit/Stepper.h"

#include "kit/Theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

Stepper::Stepper(int minimum, int maximum, QWidget *parent)
    : QWidget(parent)
    , m_minimum(minimum)
    , m_maximum(maximum)
    , m_value(minimum)
{
    setFixedSize(sizeHint());
    // Focus comes by Tab alone, so a click does not take it from another widget.
    setFocusPolicy(Qt::TabFocus);
    connect(Theme::notifier(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

QRect Stepper::upRect() const
{
    return {0, 0, width(), height() / 2};
}

QRect Stepper::downRect() const
{
    // The lower half takes the odd pixel: a height of 31 splits into 15 and 16.
    return {0, height() / 2, width(), height() - height() / 2};
}

void Stepper::step(int by)
{
    // Clamping after adding brings a stray value back: with a range of 1 to 10, a step either way
    // from 15 gives 10. At a limit the result equals the value and nothing is signalled. The
    // minimum must not exceed the maximum.
    const int next = std::clamp(m_value + by, m_minimum, m_maximum);
    if (next == m_value)
        return;
    m_value = next;
    update();
    Q_EMIT stepped(m_value);
}

void Stepper::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (upRect().contains(event->position().toPoint()))
        step(1);
    else if (downRect().contains(event->position().toPoint()))
        step(-1);
}

void Stepper::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Up)
        step(1);
    else if (event->key() == Qt::Key_Down)
        step(-1);
    else
        QWidget::keyPressEvent(event);
}

void Stepper::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(Theme::color(ThemeColor::Border), 1));
    p.setBrush(Theme::color(ThemeColor::SurfaceApp));
    p.drawRoundedRect(box, 5, 5);
    p.drawLine(QPointF(box.left() + 3, box.center().y()), QPointF(box.right() - 3, box.center().y()));

    const auto arrow = [&](const QRect &half, bool up, bool enabled) {
        const QPointF c = QRectF(half).center();
        const qreal w = 4, h = 2.5;
        QPainterPath path;
        path.moveTo(c.x() - w, up ? c.y() + h : c.y() - h);
        path.lineTo(c.x(), up ? c.y() - h : c.y() + h);
        path.lineTo(c.x() + w, up ? c.y() + h : c.y() - h);
        p.setPen(QPen(Theme::color(ThemeColor::TextBody, enabled ? 1.0 : 0.3), 1.6, Qt::SolidLine, Qt::RoundCap,
                      Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    };
    arrow(upRect(), true, m_value < m_maximum);
    arrow(downRect(), false, m_value > m_minimum);
}
