#include "kit/SymbolText.h"

#include "kit/Symbols.h"
#include "kit/Theme.h"
#include "kit/WrappedText.h"

#include <QHBoxLayout>
#include <QPainter>

namespace {
constexpr int kGap = 6;
} // namespace

SymbolText::SymbolText(const QString &symbol, const QString &text, const QFont &font, ThemeColor color,
                       QWidget *parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_color(color)
    , m_text(new WrappedText(text, font, color))
{
    setFont(font);
    auto *line = new QHBoxLayout(this);
    // The symbol is painted in the left margin, as wide as a line is high.
    line->setContentsMargins(QFontMetrics(font).height() + kGap, 0, 0, 0);
    line->addWidget(m_text);
    connect(Theme::notifier(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

QString SymbolText::text() const
{
    return m_text->text();
}

void SymbolText::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int side = QFontMetrics(font()).height();
    // Beside the first line, at the size of a capital letter, as SymbolLabel sets it.
    const qreal glyph = side * 0.85;
    Symbols::paint(p, QRectF((side - glyph) / 2, (side - glyph) / 2, glyph, glyph), m_symbol, Theme::color(m_color));
}
