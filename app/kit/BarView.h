#pragma once

#include "kit/ThemeColor.h"

#include <QWidget>

// A capsule track with a leading fill for a share between 0 and 1; it takes
// the full width it is offered.
class BarView : public QWidget {
    Q_OBJECT
public:
    explicit BarView(qreal fraction = 0, ThemeColor color = ThemeColor::Primary, int height = 6,
                     QWidget *parent = nullptr);

    qreal fraction() const { return m_fraction; }
    void setFraction(qreal fraction);
    void setColor(ThemeColor color, qreal opacity = 1.0);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_fraction;
    ThemeColor m_color;
    qreal m_opacity = 1.0;
};
