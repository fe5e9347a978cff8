#pragma once

#include "kit/ThemeColor.h"

#include <QColor>
#include <QObject>

enum class Appearance { Light, Dark };

// The kit's palette. Colours are looked up at paint time from the current
// appearance, so a flip between light and dark recolours open windows as soon
// as they repaint; kit widgets repaint on changed().
class Theme final : public QObject {
    Q_OBJECT
public:
    static QColor color(ThemeColor which);
    static QColor color(ThemeColor which, Appearance appearance);
    // `which` with its alpha multiplied by `opacity`.
    static QColor color(ThemeColor which, qreal opacity);

    static Appearance appearance();
    // Emits changed() on the notifier when the appearance actually flips.
    static void setAppearance(Appearance appearance);
    static Theme *notifier();

Q_SIGNALS:
    void changed();

private:
    Theme() = default;
};
