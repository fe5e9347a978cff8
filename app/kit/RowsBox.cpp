/*
 * Stacks the rows in a box painted behind them. The side margins keep rows off the border, while
 * zero spacing and no top or bottom margin let them touch.
 */
#include "kit/RowsBox.h"

#include "kit/Theme.h"

#include <QPainter>
#include <QVBoxLayout>

RowsBox::RowsBox(QWidget *parent)
    : QWidget(parent)
    , m_rows(new QVBoxLayout(this))
{
    m_rows->setContentsMargins(14, 0, 14, 0);
    m_rows->setSpacing(0);
    connect(Theme::notifier(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void RowsBox::addRow(QWidget *row)
{
    m_rows->addWidget(row);
}

void RowsBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Theme::color(ThemeColor::Border, 0.6), 1));
    p.setBrush(Theme::color(ThemeColor::SurfaceApp));
    // Half a pixel in, the 1 pixel outline lies fully inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}
