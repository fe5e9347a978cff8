/*
 * Paints a track and a fill over it from the stored fraction and colour role. Setters only store
 * and schedule a repaint, and values are checked when painting, so fraction() returns just what
 * was given.
 */
#include "kit/BarView.h"

#include "kit/Theme.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

BarView::BarView(qreal fraction, ThemeColor color, int height, QWidget *parent)
    : QWidget(parent)
    , m_fraction(fraction)
    , m_color(color)
{
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(Theme::notifier(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void BarView::setFraction(qreal fraction)
{
    m_fraction = fraction;
    update();
}

void BarView::setColor(ThemeColor color, qreal opacity)
{
    m_color = color;
    m_opacity = opacity;
    update();
}

QSize BarView::sizeHint() const
{
    return {120, height()};
}

void BarView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const auto capsule = [&p](const QRectF &r, const QColor &c) {
        // Half the shorter side keeps a narrow fill rounded: a bar 120 by 6 at 0.01 gives a fill
        // 1.2 wide with radius 0.6.
        const qreal radius = std::min(r.width(), r.height()) / 2;
        p.setBrush(c);
        p.drawRoundedRect(r, radius, radius);
    };
    capsule(rect(), Theme::color(ThemeColor::Track));
    // NaN is tested first because clamp would pass it through; 1.7 becomes 1.
    const qreal share = std::isnan(m_fraction) ? 0.0 : std::clamp<qreal>(m_fraction, 0.0, 1.0);
    if (share > 0)
        capsule(QRectF(0, 0, width() * share, height()), Theme::color(m_color, m_opacity));
}
