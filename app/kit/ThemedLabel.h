#pragma once

#include "kit/ThemeColor.h"

#include <QLabel>

// A one-line label in a kit font and Theme colour that follows the appearance.
class ThemedLabel : public QLabel {
    Q_OBJECT
public:
    ThemedLabel(const QString &text, const QFont &font, ThemeColor color, QWidget *parent = nullptr);

    void setColor(ThemeColor color, qreal opacity = 1.0);
    ThemeColor color() const { return m_color; }

private:
    void restyle();

    ThemeColor m_color;
    qreal m_opacity = 1.0;
};
