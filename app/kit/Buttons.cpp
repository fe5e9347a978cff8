/*
 * KitButton measures and draws the label and symbol, while the subclasses supply padding, outset
 * and the background. sizeHint() adds text, padding and outset; body() takes the outset off again,
 * and both paintEvent() methods fill that body and then call paintLabel(). Colours are looked up
 * at each paint, so a theme change needs only a repaint.
 */
#include "kit/Buttons.h"

#include "kit/Fonts.h"
#include "kit/Shadow.h"
#include "kit/Symbols.h"
#include "kit/Theme.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kSymbolGap = 6;
constexpr qreal kCorner = 4;
} // namespace

KitButton::KitButton(const QString &text, bool large, QWidget *parent)
    : QAbstractButton(parent)
    , m_large(large)
{
    setText(text);
    setFont(Fonts::system(large ? 15 : 13, QFont::Normal, 0.4));
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(Theme::notifier(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void KitButton::setSymbol(const QString &symbol)
{
    m_symbol = symbol;
    // The symbol adds to sizeHint(), and the size policy is fixed, so the layout has to ask for
    // the size again.
    updateGeometry();
    update();
}

QSize KitButton::sizeHint() const
{
    const QFontMetrics fm(font());
    // Measured upper-cased because paintLabel() draws it so; the two must agree or the label would
    // be cut or off centre.
    int width = fm.horizontalAdvance(text().toUpper());
    if (!m_symbol.isEmpty())
        width += font().pixelSize() + kSymbolGap;
    // For a small ContainedButton this adds 12 + 1 on each side and 7 + 2 above and below, so 26
    // to the width and 18 to the height.
    const QMargins pad = padding() + outset();
    return {width + pad.left() + pad.right(), fm.height() + pad.top() + pad.bottom()};
}

QRectF KitButton::body() const
{
    return QRectF(rect()).marginsRemoved(outset().toMarginsF());
}

void KitButton::paintLabel(QPainter &painter, const QColor &color) const
{
    const QString label = text().toUpper();
    const QFontMetricsF fm(font());
    const qreal symbolSide = m_symbol.isEmpty() ? 0 : font().pixelSize();
    // Symbol, gap and text are centred as one group. With a 13 pixel font and a label 50 wide the
    // total is 13 + 6 + 50 = 69, so drawing starts 34.5 left of the centre.
    const qreal total = fm.horizontalAdvance(label) + (m_symbol.isEmpty() ? 0 : symbolSide + kSymbolGap);
    const QRectF b = body();
    qreal x = b.center().x() - total / 2;
    if (!m_symbol.isEmpty()) {
        Symbols::paint(painter, QRectF(x, b.center().y() - symbolSide / 2, symbolSide, symbolSide), m_symbol, color);
        x += symbolSide + kSymbolGap;
    }
    painter.setPen(color);
    painter.setFont(font());
    painter.drawText(QRectF(x, b.top(), b.right() - x, b.height()), Qt::AlignLeft | Qt::AlignVCenter, label);
}

ContainedButton::ContainedButton(const QString &text, bool large, QWidget *parent)
    : KitButton(text, large, parent)
{
}

QColor ContainedButton::brightened(const QColor &color, qreal amount)
{
    // Clamped because fromRgbF() expects channels from 0 to 1: at -0.08 a channel of 0.5 becomes
    // 0.42 and one of 0.05 becomes 0. Alpha is left alone.
    const auto shift = [amount](float channel) { return std::clamp(channel + float(amount), 0.0f, 1.0f); };
    return QColor::fromRgbF(shift(color.redF()), shift(color.greenF()), shift(color.blueF()), color.alphaF());
}

QMargins ContainedButton::padding() const
{
    return isLarge() ? QMargins(20, 10, 20, 10) : QMargins(12, 7, 12, 7);
}

QMargins ContainedButton::outset() const
{
    // Room for the small drop shadow; even above and below, so the body
    // lines up with a TextButton beside it.
    return {1, 2, 1, 2};
}

void ContainedButton::paintEvent(QPaintEvent *)
{
    // Faded as one piece, so the shadow does not show through the fill.
    const qreal scale = devicePixelRatioF();
    // Sized in device pixels to stay sharp: 100 by 36 at scale 2 gives 200 by 72. The ratio set on
    // the image lets the painting below keep using logical coordinates.
    QImage layer(size() * scale, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(scale);
    layer.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the image is drawn onto the widget.
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        Shadow{QColor(0, 0, 0, 51), 1.5, QPointF(0, 1)}.paint(p, body(), kCorner);
        // A disabled button never looks pressed.
        const qreal shade = isEnabled() && isDown() ? -0.08 : 0.0;
        p.setPen(Qt::NoPen);
        p.setBrush(brightened(Theme::color(ThemeColor::Primary), shade));
        p.drawRoundedRect(body(), kCorner, kCorner);
        paintLabel(p, brightened(Theme::color(ThemeColor::PrimaryContrast), shade));
    }
    QPainter p(this);
    p.setOpacity(isEnabled() ? 1.0 : 0.4);
    p.drawImage(0, 0, layer);
}

TextButton::TextButton(const QString &text, bool large, QWidget *parent)
    : KitButton(text, large, parent)
{
}

QMargins TextButton::padding() const
{
    return isLarge() ? QMargins(14, 10, 14, 10) : QMargins(10, 7, 10, 7);
}

void TextButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Only a pressed button gets a background; otherwise whatever lies behind the widget shows
    // through.
    if (isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::color(ThemeColor::TextBody, 0.1));
        p.drawRoundedRect(body(), kCorner, kCorner);
    }
    paintLabel(p, Theme::color(ThemeColor::TextBody));
}
