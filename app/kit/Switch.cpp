/*
 * Paints a checkable button as a pill with a round knob that sits right when on and left when off;
 * QAbstractButton handles the toggling, and a disabled switch is drawn at 40 % opacity.
 */
#include "kit/Switch.h"

#include "kit/Theme.h"

#include <QPainter>

Switch::Switch(QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(Theme::notifier(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void Switch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.4);
    const QRectF track(QPointF(0, 0), QSizeF(sizeHint()));
    const qreal r = track.height() / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? Theme::color(ThemeColor::Primary) : Theme::color(ThemeColor::Track, 1.5));
    p.drawRoundedRect(track, r, r);
    const qreal knob = track.height() - 4;
    // With the 38 by 22 hint the knob is 18 wide, so x is 18 when on and 2 when off.
    const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(0, 0, 0, 30), 0.5));
    p.drawEllipse(QRectF(x, 2, knob, knob));
}
