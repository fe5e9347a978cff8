/*
 * Draws a row of labelled segments on a translucent track and moves the raised card to the one
 * pressed. Painting and hit testing share the geometry of segmentRect, so what is seen and what is
 * clicked agree. A press goes through setCurrentIndex, which stores the index, asks for a repaint
 * and then signals. Colours are looked up while painting, so a theme change needs no more than an
 * update.
 */
#include "kit/SegmentedControl.h"

#include "kit/Fonts.h"
#include "kit/Theme.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr qreal kCorner = 6;
constexpr int kInset = 2;
} // namespace

SegmentedControl::SegmentedControl(const QStringList &labels, QWidget *parent)
    : QWidget(parent)
    , m_labels(labels)
{
    setFont(Fonts::system(13));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(Theme::notifier(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void SegmentedControl::setCurrentIndex(int index)
{
    // A caller's change signals just as a click does, but an index that is out of range or already
    // current changes nothing.
    if (index < 0 || index >= count() || index == m_current)
        return;
    m_current = index;
    update();
    Q_EMIT currentIndexChanged(index);
}

QRect SegmentedControl::segmentRect(int index) const
{
    const int inner = width() - 2 * kInset;
    // Both edges come from the same rounded formula, so neighbours meet without gaps: at width 104
    // with three labels the edges are 2, 35, 68 and 102. The maximum avoids dividing by zero when
    // there are no labels.
    const int left = kInset + inner * index / std::max(count(), 1);
    const int right = kInset + inner * (index + 1) / std::max(count(), 1);
    return {left, kInset, right - left, height() - 2 * kInset};
}

QSize SegmentedControl::sizeHint() const
{
    const QFontMetrics fm(font());
    int widest = 0;
    for (const QString &label : m_labels)
        widest = std::max(widest, fm.horizontalAdvance(label));
    return {(widest + 24) * int(m_labels.size()) + 2 * kInset, fm.height() + 10};
}

void SegmentedControl::mousePressEvent(QMouseEvent *event)
{
    for (int i = 0; i < count(); ++i) {
        if (segmentRect(i).contains(event->position().toPoint())) {
            setCurrentIndex(i);
            return;
        }
    }
}

void SegmentedControl::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::color(ThemeColor::Track, 0.6));
    p.drawRoundedRect(rect(), kCorner, kCorner);

    p.setPen(QPen(Theme::color(ThemeColor::Border), 0.5));
    p.setBrush(Theme::color(ThemeColor::SurfaceCard));
    p.drawRoundedRect(QRectF(segmentRect(m_current)).adjusted(0.25, 0.25, -0.25, -0.25), kCorner - 1, kCorner - 1);

    p.setFont(font());
    for (int i = 0; i < count(); ++i) {
        p.setPen(Theme::color(ThemeColor::TextBody, i == m_current ? 1.0 : 0.8));
        p.drawText(segmentRect(i), Qt::AlignCenter, m_labels.at(i));
    }
}
