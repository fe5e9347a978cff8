#pragma once

#include <QColor>
#include <QGraphicsEffect>
#include <QPointF>
#include <QRectF>

class QPainter;

// A soft shadow under a rounded rectangle. `radius` is the blur as the
// windows state it; the falloff is a Gaussian of half that deviation, so the
// shadow fades out within about 1.5 radii of the shape.
struct Shadow {
    QColor color;
    qreal radius = 0;
    QPointF offset;

    // How far the shadow can reach past the shape's edges.
    qreal reach() const;
    void paint(QPainter &painter, const QRectF &shape, qreal cornerRadius) const;
};

// Draws a Shadow under the widget it is set on, outside the widget's own
// rectangle, so layouts need not leave room for it.
class ShadowEffect final : public QGraphicsEffect {
    Q_OBJECT
public:
    ShadowEffect(Shadow shadow, qreal cornerRadius, QObject *parent = nullptr);
    QRectF boundingRectFor(const QRectF &rect) const override;

protected:
    void draw(QPainter *painter) override;

private:
    Shadow m_shadow;
    qreal m_cornerRadius;
};
