/*
 * Lays out at most two items, on one line or stacked. Both heightForWidth() and setGeometry() go
 * through arrange(), so the height promised for a width is the one used when placing. isBeside()
 * picks the form from the preferred widths, and trail() makes a hidden second item count as absent
 * everywhere. The layout owns its items until takeAt() hands one over.
 */
#include "kit/BesideOrBelowLayout.h"

#include <QWidget>

#include <algorithm>

namespace {

int heightAt(const QLayoutItem *item, int width)
{
    return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
}

} // namespace

BesideOrBelowLayout::BesideOrBelowLayout(QWidget *parent)
    : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(12);
}

BesideOrBelowLayout::~BesideOrBelowLayout()
{
    qDeleteAll(m_items);
}

void BesideOrBelowLayout::addItem(QLayoutItem *item)
{
    // Layouts own the items given to them, so one that is not kept has to be deleted here or it
    // would leak.
    if (m_items.size() < 2)
        m_items << item;
    else
        delete item;
}

QLayoutItem *BesideOrBelowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    // The caller now owns the item. Taking index 0 moves the second item up, so it becomes the
    // lead.
    return m_items.takeAt(index);
}

QLayoutItem *BesideOrBelowLayout::trail() const
{
    QLayoutItem *item = m_items.value(1);
    // A widget item is empty while its widget is explicitly hidden, so hiding the trailing widget
    // also frees its spacing.
    return item && !item->isEmpty() ? item : nullptr;
}

QSize BesideOrBelowLayout::sizeHint() const
{
    const QMargins m = contentsMargins();
    QSize size = lead() ? lead()->sizeHint() : QSize(0, 0);
    // The preferred size is the one-line form: widths add up with the spacing, and the taller item
    // sets the height.
    if (const QLayoutItem *t = trail())
        size = QSize(size.width() + spacing() + t->sizeHint().width(), std::max(size.height(), t->sizeHint().height()));
    return size.grownBy(m);
}

QSize BesideOrBelowLayout::minimumSize() const
{
    // At its narrowest the two are stacked; the height then follows the width.
    QSize size = lead() ? lead()->minimumSize() : QSize(0, 0);
    if (const QLayoutItem *t = trail())
        size = size.expandedTo(t->minimumSize());
    return size.grownBy(contentsMargins());
}

bool BesideOrBelowLayout::isBeside(int width) const
{
    const QLayoutItem *t = trail();
    if (!lead() || !t)
        return false;
    const QMargins m = contentsMargins();
    // With a lead of 200, a trail of 80 and spacing 12, the pair needs 292 between the margins:
    // 300 puts them side by side, 280 stacks them.
    return lead()->sizeHint().width() + spacing() + t->sizeHint().width() <= width - m.left() - m.right();
}

int BesideOrBelowLayout::heightForWidth(int width) const
{
    // A dry run: the height of 0 does no harm because arrange() reads only the width and the top
    // left corner.
    return arrange(QRect(0, 0, width, 0), false);
}

void BesideOrBelowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int BesideOrBelowLayout::arrange(const QRect &rect, bool place) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    QLayoutItem *l = lead();
    QLayoutItem *t = trail();
    if (!l)
        return m.top() + m.bottom();
    if (!t) {
        const int height = heightAt(l, area.width());
        if (place)
            l->setGeometry(QRect(area.topLeft(), QSize(area.width(), height)));
        return height + m.top() + m.bottom();
    }
    // Caps the width alone, so a trailing item wider than the area cannot stick out when stacked;
    // QWIDGETSIZE_MAX leaves the height free.
    const QSize trailSize = t->sizeHint().boundedTo(QSize(area.width(), QWIDGETSIZE_MAX));
    if (isBeside(rect.width())) {
        // The lead gets all that is left, not just its preferred width: 300 - 12 - 80 = 208. Its
        // height must be asked for at that width, since its text may wrap.
        const int leadWidth = area.width() - spacing() - trailSize.width();
        const int leadHeight = heightAt(l, leadWidth);
        const int line = std::max(leadHeight, trailSize.height());
        if (place) {
            l->setGeometry(QRect(area.left(), area.top() + (line - leadHeight) / 2, leadWidth, leadHeight));
            // QRect::right() is left + width - 1, hence the + 1 to end flush with the area.
            // Halving the spare height centres the shorter item on the line.
            const QPoint trailAt(area.right() + 1 - trailSize.width(), area.top() + (line - trailSize.height()) / 2);
            t->setGeometry(QRect(trailAt, trailSize));
        }
        return line + m.top() + m.bottom();
    }
    const int leadHeight = heightAt(l, area.width());
    if (place) {
        l->setGeometry(QRect(area.topLeft(), QSize(area.width(), leadHeight)));
        t->setGeometry(QRect(QPoint(area.left(), area.top() + leadHeight + spacing()), trailSize));
    }
    return leadHeight + spacing() + trailSize.height() + m.top() + m.bottom();
}
