/*
 * Provides a padded row for buttons on a painted strip. The hairline is filled after the
 * background, which would otherwise cover it.
 */
#include "kit/FooterBar.h"

#include "kit/Theme.h"

#include <QHBoxLayout>
#include <QPainter>

FooterBar::FooterBar(QWidget *parent)
    : QWidget(parent)
    , m_row(new QHBoxLayout(this))
{
    m_row->setContentsMargins(24, 16, 24, 16);
    m_row->setSpacing(8);
    connect(Theme::notifier(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void FooterBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Theme::color(ThemeColor::SurfaceCard));
    p.fillRect(QRect(0, 0, width(), 1), Theme::color(ThemeColor::Border));
}
