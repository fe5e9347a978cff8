#pragma once

#include <QRect>

class QWidget;

// What the desktop's window system does with our top-level windows beyond
// showing them: whether a compositor blends their transparent pixels, and
// which part of a window takes the pointer.
class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // Whether a compositor runs now. Without one, transparent pixels of a
    // window show black. A compositor may start or stop at any time, so ask
    // again before each showing.
    virtual bool compositing() const = 0;

    // Makes only `region` (in the window's own coordinates) take pointer
    // input; presses elsewhere go to whatever lies underneath. `window` is a
    // top-level widget.
    virtual void setInputRegion(QWidget *window, const QRect &region) = 0;
};
