#include "kit/IconTile.h"

#include "kit/Symbols.h"
#include "kit/Theme.h"

#include <QPainter>

IconTile::IconTile(const QString &symbol, ThemeColor tint, int size, QWidget *parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_tint(tint)
{
    setFixedSize(size, size);
    connect(Theme::notifier(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void IconTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::color(m_tint, 0.14));
    p.drawRoundedRect(rect(), 8, 8);
    // The symbol is set at half the tile's size as a glyph; our drawings
    // leave a little air around the shape, hence the larger box.
    const qreal box = width() * 0.6;
    Symbols::paint(p, QRectF(QPointF(width() - box, height() - box) / 2, QSizeF(box, box)), m_symbol,
                   Theme::color(m_tint));
}
