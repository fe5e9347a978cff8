/*
 * Resolves a ThemeColor and an opacity into the label's palette, again after each setColor() and
 * each appearance change.
 */
#include "kit/ThemedLabel.h"

#include "kit/Theme.h"

ThemedLabel::ThemedLabel(const QString &text, const QFont &font, ThemeColor color, QWidget *parent)
    : QLabel(text, parent)
    , m_color(color)
{
    setFont(font);
    setTextFormat(Qt::PlainText);
    restyle();
    connect(Theme::notifier(), &Theme::changed, this, &ThemedLabel::restyle);
}

void ThemedLabel::setColor(ThemeColor color, qreal opacity)
{
    m_color = color;
    m_opacity = opacity;
    restyle();
}

void ThemedLabel::restyle()
{
    // Starts from the current palette so that its other roles survive.
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Theme::color(m_color, m_opacity));
    setPalette(p);
}
