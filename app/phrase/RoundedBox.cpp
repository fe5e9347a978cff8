#include "phrase/RoundedBox.h"

#include "kit/Theme.h"

#include <QPainter>
#include <QPainterPath>

RoundedBox::RoundedBox(qreal radius, QWidget *parent)
    : QWidget(parent)
    , m_radius(radius)
{
    connect(Theme::notifier(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void RoundedBox::setFill(ThemeColor fill)
{
    m_fill = fill;
    update();
}

void RoundedBox::setOutline(ThemeColor colour, qreal width)
{
    m_outline = colour;
    m_outlineWidth = width;
    update();
}

void RoundedBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A stroke is centred on its path: inset by half its width so that all
    // of it stays inside the widget.
    const qreal inset = m_outline ? m_outlineWidth / 2 : 0;
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), m_radius, m_radius);
    if (m_fill)
        p.fillPath(path, Theme::color(*m_fill));
    if (m_outline)
        p.strokePath(path, QPen(Theme::color(*m_outline), m_outlineWidth));
}
