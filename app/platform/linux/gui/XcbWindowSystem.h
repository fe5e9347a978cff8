#pragma once

#include "platform/WindowSystem.h"

#include <cstdint>

struct xcb_connection_t;

// The X server as Qt's xcb platform reaches it: a compositor is the owner of
// the screen's _NET_WM_CM_S<n> selection, and input regions are SHAPE input
// shapes. On other platforms it does nothing and reports compositing, which
// is what Wayland always does.
class XcbWindowSystem final : public WindowSystem {
public:
    XcbWindowSystem();

    bool compositing() const override;
    void setInputRegion(QWidget *window, const QRect &region) override;

private:
    xcb_connection_t *m_connection = nullptr; // null off X11
    std::uint32_t m_compositorSelection = 0;
    bool m_inputShapes = false;
};
