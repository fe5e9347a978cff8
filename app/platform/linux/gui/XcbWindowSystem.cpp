/*
 * Finds the compositor and sets input regions over Qt's own X connection, which is borrowed and
 * must not be closed here. The constructor looks up the selection atom and the SHAPE version once.
 * compositing() asks the server for the owner on each call and so follows a compositor that starts
 * or stops. Without an X11 connection m_connection stays null and both methods return early.
 */
#include "platform/linux/gui/XcbWindowSystem.h"

#include "platform/linux/XcbReply.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Qt connects to the screen $DISPLAY names, as xcb_connect does.
int screenNumber()
{
    int display = 0;
    int screen = 0;
    char *host = nullptr;
    if (!xcb_parse_display(nullptr, &host, &display, &screen))
        return 0;
    std::free(host);
    return screen;
}

} // namespace

XcbWindowSystem::XcbWindowSystem()
{
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    m_connection = x11->connection();

    const std::string name = "_NET_WM_CM_S" + std::to_string(screenNumber());
    // This request is sent before the SHAPE queries and its reply fetched after them, so the waits
    // overlap.
    const auto atomCookie = xcb_intern_atom(m_connection, 0, uint16_t(name.size()), name.data());
    const xcb_query_extension_reply_t *shape = xcb_get_extension_data(m_connection, &xcb_shape_id);
    if (shape && shape->present) {
        // Input shapes came with SHAPE 1.1.
        XcbReply<xcb_shape_query_version_reply_t> version(
            xcb_shape_query_version_reply(m_connection, xcb_shape_query_version(m_connection), nullptr));
        // Version 1.0 fails and 1.1 passes; a major version above 1 passes whatever its minor
        // number.
        m_inputShapes = version && (version->major_version > 1 || version->minor_version >= 1);
    }
    if (XcbReply<xcb_intern_atom_reply_t> atom{xcb_intern_atom_reply(m_connection, atomCookie, nullptr)})
        m_compositorSelection = atom->atom;
}

bool XcbWindowSystem::compositing() const
{
    if (!m_connection)
        return true;
    if (m_compositorSelection == XCB_NONE)
        return false;
    XcbReply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        m_connection, xcb_get_selection_owner(m_connection, m_compositorSelection), nullptr));
    return owner && owner->owner != XCB_NONE;
}

void XcbWindowSystem::setInputRegion(QWidget *window, const QRect &region)
{
    // Only top-level widgets are accepted; calling winId() on a child would also force a native
    // window into being.
    if (!m_connection || !m_inputShapes || !window || !window->isWindow())
        return;
    // The server counts device pixels.
    const qreal scale = window->devicePixelRatioF();
    // At a scale of 1.5 an x of 11 becomes 16.5 and rounds to 17. Each of the four numbers is
    // rounded by itself.
    const QRect device(QPoint(int(std::lround(region.x() * scale)), int(std::lround(region.y() * scale))),
                       QSize(int(std::lround(region.width() * scale)), int(std::lround(region.height() * scale))));
    // Negative sizes become 0 instead of wrapping in the unsigned fields. An empty region still
    // sends one rectangle of no area, which leaves the window without input.
    const xcb_rectangle_t rect{int16_t(device.x()), int16_t(device.y()), uint16_t(std::max(0, device.width())),
                               uint16_t(std::max(0, device.height()))};
    xcb_shape_rectangles(m_connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
                         xcb_window_t(window->winId()), 0, 0, 1, &rect);
    xcb_flush(m_connection);
}
