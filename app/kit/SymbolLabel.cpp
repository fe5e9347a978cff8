/*
 * Paints a symbol and one line of text side by side in a colour looked up at each repaint, so a
 * theme change needs no more than an update. sizeHint and paintEvent both reserve a square one
 * line high for the symbol and then the gap; they must stay in step or the text no longer fits.
 */
#include "kit/SymbolLabel.h"

#include "kit/Symbols.h"
#include "kit/Theme.h"

#include <QPainter>

namespace {
constexpr int kGap = 6;
} // namespace

SymbolLabel::SymbolLabel(const QString &symbol, const QString &text, const QFont &font, ThemeColor color,
                         QWidget *parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_text(text)
    , m_color(color)
{
    setFont(font);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(Theme::notifier(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

QSize SymbolLabel::sizeHint() const
{
    const QFontMetrics fm(font());
    const int side = fm.height();
    return {side + kGap + fm.horizontalAdvance(m_text), side};
}

void SymbolLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = Theme::color(m_color);
    const QFontMetrics fm(font());
    const int side = fm.height();
    const qreal top = (height() - side) / 2.0;
    // The symbol sits at the size of a capital letter, like a glyph of the line.
    const qreal glyph = side * 0.85;
    // At a line height of 20 the glyph is 17 wide with 1.5 around it, and the text starts at 26.
    Symbols::paint(p, QRectF((side - glyph) / 2, top + (side - glyph) / 2, glyph, glyph), m_symbol, color);
    p.setPen(color);
    p.setFont(font());
    p.drawText(QRectF(side + kGap, top, width() - side - kGap, side), Qt::AlignLeft | Qt::AlignVCenter, m_text);
}
