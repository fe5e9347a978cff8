/*
 * Measuring and painting run the same line layout, so the height reported for a width is the
 * height the text fills when drawn at it. No layout is kept: each call starts afresh from the
 * current text, font and spacing.
 */
#include "kit/WrappedText.h"

#include "kit/Theme.h"

#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace {
// Beyond this a lone line is wrapped anyway, so the hint stays reasonable.
constexpr int kWidestHint = 360;
} // namespace

WrappedText::WrappedText(const QString &text, const QFont &font, ThemeColor color, qreal lineSpacing, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_color(color)
    , m_lineSpacing(lineSpacing)
{
    setFont(font);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(Theme::notifier(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void WrappedText::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    // New text may need another height, so the parent layout must ask again; a new colour needs
    // only the repaint.
    updateGeometry();
    update();
}

void WrappedText::setColor(ThemeColor color, qreal opacity)
{
    m_color = color;
    m_opacity = opacity;
    update();
}

qreal WrappedText::layOut(QTextLayout &layout, qreal width) const
{
    layout.setText(m_text);
    layout.setFont(font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        if (y > 0)
            y += m_lineSpacing;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

int WrappedText::heightForWidth(int width) const
{
    QTextLayout layout;
    return int(std::ceil(layOut(layout, std::max(width, 1))));
}

QSize WrappedText::sizeHint() const
{
    // Rounded up with one pixel to spare, so that a short text isn't wrapped by a fraction at its
    // own hint.
    const int natural = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_text))) + 1;
    const int width = std::min(natural, kWidestHint);
    return {width, heightForWidth(width)};
}

QSize WrappedText::minimumSizeHint() const
{
    return {std::min(sizeHint().width(), 40), QFontMetrics(font()).height()};
}

void WrappedText::paintEvent(QPaintEvent *)
{
    QTextLayout layout;
    layOut(layout, width());
    QPainter p(this);
    p.setPen(Theme::color(m_color, m_opacity));
    layout.draw(&p, QPointF(0, 0));
}
