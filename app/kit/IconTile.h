/*
 * Declares a fixed-size square that keeps its tint as a theme role, not a finished colour, so a
 * repaint is enough to follow the theme.
 */
#pragma once

#include "kit/ThemeColor.h"

#include <QWidget>

// A symbol on a softly tinted rounded square.
class IconTile : public QWidget {
    Q_OBJECT
public:
    explicit IconTile(const QString &symbol, ThemeColor tint = ThemeColor::Primary, int size = 36,
                      QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    ThemeColor tint() const { return m_tint; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    ThemeColor m_tint;
};
