/*
 * Builds each symbol as one filled outline in 24 by 24 units, so a single fill in one colour draws
 * it. Small helpers make circles and turn lines into outlines, and the drawing functions join, cut
 * or clip these. SymbolPaths::path finds the function by name in a table, runs it on the first
 * request and keeps the result in a static cache; an unknown name gives an empty path.
 */
#include "kit/SymbolPaths.h"

#include <QHash>
#include <QPainterPathStroker>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

constexpr qreal kLine = 2.0;

QPainterPath stroked(const QPainterPath &line, qreal width = kLine)
{
    // A stroke's outline can cross itself, and under the path's default odd-even rule overlaps
    // would show as holes; simplified merges them.
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(line).simplified();
}

QPainterPath circle(qreal cx, qreal cy, qreal r)
{
    QPainterPath p;
    p.addEllipse(QPointF(cx, cy), r, r);
    return p;
}

QPainterPath ring(qreal cx, qreal cy, qreal r)
{
    return stroked(circle(cx, cy, r));
}

QPainterPath check(qreal scale = 1.0)
{
    QPainterPath p;
    const QPointF c(12, 12);
    // Scaled about the centre (12, 12), so the mark stays in place: at 0.75 the start (6.5, 12.5)
    // moves to (7.875, 12.375).
    p.moveTo(c + (QPointF(6.5, 12.5) - c) * scale);
    p.lineTo(c + (QPointF(10.5, 16.5) - c) * scale);
    p.lineTo(c + (QPointF(17.5, 8) - c) * scale);
    return p;
}

QPainterPath checkmark()
{
    QPainterPath p;
    p.moveTo(4.5, 12.5);
    p.lineTo(9.5, 17.5);
    p.lineTo(19.5, 6.5);
    return stroked(p, 2.6);
}

QPainterPath checkmarkCircleFill()
{
    // The mark is cut out rather than added, so the background shows through it.
    return circle(12, 12, 10).subtracted(stroked(check(0.85), 2.4));
}

QPainterPath checkmarkSealFill()
{
    // Twelve soft scallops around the edge.
    QPainterPath seal = circle(12, 12, 8.6);
    for (int i = 0; i < 12; ++i) {
        // Twelve turns of 30 degrees close the circle. The scallops reach 8.6 + 2.2 = 10.8 from
        // the centre, which keeps them inside the box.
        const QPointF at = QPointF(12, 12) + QTransform().rotate(i * 30.0).map(QPointF(0, -8.6));
        seal = seal.united(circle(at.x(), at.y(), 2.2));
    }
    return seal.subtracted(stroked(check(0.75), 2.2));
}

QPainterPath exclamationTriangleFill()
{
    QPainterPath triangle;
    triangle.moveTo(12, 4);
    triangle.lineTo(21, 19.5);
    triangle.lineTo(3, 19.5);
    triangle.closeSubpath();
    QPainterPath body = triangle.united(stroked(triangle, 3.0));
    QPainterPath mark;
    mark.moveTo(12, 9.5);
    mark.lineTo(12, 14);
    return body.subtracted(stroked(mark, 2.2)).subtracted(circle(12, 17, 1.3));
}

QPainterPath lockBody(qreal x, qreal w)
{
    QPainterPath body;
    body.addRoundedRect(QRectF(x, 10.5, w, 11), 2.5, 2.5);
    return body;
}

QPainterPath shackle(qreal left, qreal right, qreal rightEnd)
{
    const qreal w = right - left;
    QPainterPath p;
    p.moveTo(left, 11);
    p.lineTo(left, 4 + w / 2);
    // Starts at the left (180 degrees) and sweeps clockwise over the top, since Qt counts positive
    // angles counter-clockwise. The leg before it has to end at 4 + w / 2, where the arc begins,
    // or arcTo would add a connecting line.
    p.arcTo(QRectF(left, 4, w, w), 180, -180);
    p.lineTo(right, rightEnd);
    return stroked(p, 2.2);
}

QPainterPath lockFill()
{
    // The right leg runs to 11, past the body's top at 10.5, so the two join without a seam.
    return lockBody(5, 14).united(shackle(8, 16, 11));
}

QPainterPath lockOpen()
{
    // The left leg at 12 stands on the body, which spans 3 to 16; the right one at 20 hangs free
    // and stops at 8.5.
    return stroked(lockBody(3, 13)).united(shackle(12, 20, 8.5));
}

QPainterPath timer()
{
    QPainterPath p = ring(12, 13.5, 8);
    QPainterPath hand;
    hand.moveTo(12, 13.5);
    hand.lineTo(12, 9);
    QPainterPath crown;
    crown.moveTo(9.5, 2.8);
    crown.lineTo(14.5, 2.8);
    crown.moveTo(12, 3);
    crown.lineTo(12, 5.5);
    return p.united(stroked(hand)).united(stroked(crown));
}

QPainterPath squareAndPencil()
{
    QPainterPath frame;
    frame.moveTo(12, 5);
    frame.lineTo(4.5, 5);
    frame.lineTo(4.5, 19.5);
    frame.lineTo(19, 19.5);
    frame.lineTo(19, 12);
    QPainterPath pencil;
    pencil.moveTo(20.5, 3.5);
    pencil.lineTo(12.5, 11.5);
    QPainterPath tip;
    tip.moveTo(10.3, 13.7);
    tip.lineTo(11.2, 10.8);
    tip.lineTo(13.2, 12.8);
    tip.closeSubpath();
    return stroked(frame).united(stroked(pencil, 2.8)).united(tip);
}

QPainterPath arrowDownCircle()
{
    QPainterPath arrow;
    arrow.moveTo(12, 7);
    arrow.lineTo(12, 16.5);
    arrow.moveTo(8, 12.5);
    arrow.lineTo(12, 16.5);
    arrow.lineTo(16, 12.5);
    return ring(12, 12, 9.5).united(stroked(arrow));
}

QPainterPath personCropCircle()
{
    const QPainterPath inside = circle(12, 12, 9.5);
    QPainterPath shoulders;
    shoulders.addEllipse(QRectF(5.5, 14.5, 13, 10));
    // The shoulders' ellipse reaches down to 24.5, so it is clipped to the circle.
    return ring(12, 12, 9.5).united(circle(12, 9.5, 3.6)).united(shoulders.intersected(inside));
}

QPainterPath squareGrid()
{
    QPainterPath p;
    for (const QPointF &at : {QPointF(3.5, 3.5), QPointF(13.5, 3.5), QPointF(3.5, 13.5), QPointF(13.5, 13.5)}) {
        QPainterPath tile;
        tile.addRoundedRect(QRectF(at, QSizeF(7, 7)), 1.8, 1.8);
        p = p.united(stroked(tile, 1.8));
    }
    return p;
}

QPainterPath globe()
{
    QPainterPath lines;
    lines.addEllipse(QPointF(12, 12), 4.2, 9.5);
    lines.moveTo(2.5, 12);
    lines.lineTo(21.5, 12);
    // The ends of these two lines lie about 9.3 from the centre, within the ring's stroke of 8.5
    // to 10.5, so they join it without poking out.
    lines.moveTo(3.9, 7.5);
    lines.lineTo(20.1, 7.5);
    lines.moveTo(3.9, 16.5);
    lines.lineTo(20.1, 16.5);
    return ring(12, 12, 9.5).united(stroked(lines, 1.5));
}

QPainterPath macwindow()
{
    QPainterPath frame;
    frame.addRoundedRect(QRectF(2.5, 4, 19, 16), 2.5, 2.5);
    QPainterPath bar;
    bar.moveTo(2.5, 8.5);
    bar.lineTo(21.5, 8.5);
    QPainterPath p = stroked(frame).united(stroked(bar, 1.6));
    // At 6.25 the dots are halfway between the frame's top at 4 and the bar at 8.5, and touch
    // neither stroke.
    for (qreal x : {5.5, 8.0, 10.5})
        p = p.united(circle(x, 6.25, 0.9));
    return p;
}

QPainterPath target()
{
    return ring(12, 12, 9.5).united(ring(12, 12, 5.5)).united(circle(12, 12, 2));
}

const QHash<QString, std::function<QPainterPath()>> &drawings()
{
    static const QHash<QString, std::function<QPainterPath()>> table{
        {u"checkmark"_s, checkmark},
        {u"checkmark.circle.fill"_s, checkmarkCircleFill},
        {u"checkmark.seal.fill"_s, checkmarkSealFill},
        {u"exclamationmark.triangle.fill"_s, exclamationTriangleFill},
        {u"lock.fill"_s, lockFill},
        {u"lock.open"_s, lockOpen},
        {u"timer"_s, timer},
        {u"square.and.pencil"_s, squareAndPencil},
        {u"arrow.down.circle"_s, arrowDownCircle},
        {u"person.crop.circle"_s, personCropCircle},
        {u"square.grid.2x2"_s, squareGrid},
        {u"globe"_s, globe},
        {u"macwindow"_s, macwindow},
        {u"target"_s, target},
    };
    return table;
}

} // namespace

QPainterPath SymbolPaths::path(const QString &name)
{
    // Drawn once per name: the boolean path operations are not cheap.
    static QHash<QString, QPainterPath> cache;
    if (const auto hit = cache.constFind(name); hit != cache.cend())
        return *hit;
    const auto &table = drawings();
    const auto it = table.constFind(name);
    // Unknown names are not cached, so the cache never outgrows the table.
    if (it == table.cend())
        return {};
    return *cache.insert(name, (*it)());
}
