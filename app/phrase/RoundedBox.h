#pragma once

#include "kit/ThemeColor.h"

#include <QWidget>

#include <optional>

// A plain container that draws a rounded rectangle in Theme colours behind
// its children: filled, outlined, or both.
class RoundedBox : public QWidget {
    Q_OBJECT
public:
    explicit RoundedBox(qreal radius, QWidget *parent = nullptr);

    void setFill(ThemeColor fill);
    void setOutline(ThemeColor colour, qreal width);
    std::optional<ThemeColor> outline() const { return m_outline; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_radius;
    std::optional<ThemeColor> m_fill;
    std::optional<ThemeColor> m_outline;
    qreal m_outlineWidth = 0;
};
