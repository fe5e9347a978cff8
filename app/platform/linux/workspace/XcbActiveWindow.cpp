#include "platform/linux/workspace/XcbActiveWindow.h"

#include "platform/linux/XcbReply.h"

#include <QSocketNotifier>

#include <xcb/res.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// _NET_CLIENT_LIST of a desktop holds one entry per window; this is far
// beyond any.
constexpr std::uint32_t maxClients = 1 << 16;

std::uint32_t internAtom(xcb_connection_t *c, const char *name)
{
    XcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : std::uint32_t(XCB_ATOM_NONE);
}

} // namespace

XcbActiveWindow::XcbActiveWindow(const QByteArray &display, QObject *parent)
    : QObject(parent)
{
    const QByteArray name = display.isEmpty() ? qgetenv("DISPLAY") : display;
    if (name.isEmpty())
        return;
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(name.constData(), &screenNumber);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem) {
        xcb_disconnect(c);
        return;
    }
    m_connection = c;
    m_root = screens.data->root;
    m_activeWindowAtom = internAtom(c, "_NET_ACTIVE_WINDOW");
    m_clientListAtom = internAtom(c, "_NET_CLIENT_LIST");
    m_wmPidAtom = internAtom(c, "_NET_WM_PID");
    m_roleAtom = internAtom(c, "WM_WINDOW_ROLE");
    m_typeAtom = internAtom(c, "_NET_WM_WINDOW_TYPE");
    m_normalTypeAtom = internAtom(c, "_NET_WM_WINDOW_TYPE_NORMAL");

    const xcb_query_extension_reply_t *res = xcb_get_extension_data(c, &xcb_res_id);
    if (res && res->present) {
        XcbReply<xcb_res_query_version_reply_t> version(
            xcb_res_query_version_reply(c, xcb_res_query_version(c, 1, 2), nullptr));
        m_resources = version && (version->server_major > 1 || version->server_minor >= 2);
    }

    // Event masks are per client: this adds ours beside the window
    // manager's and Qt's, and takes nothing from them.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, m_root, XCB_CW_EVENT_MASK, &mask);
    // A round trip: once it is back, the server has taken the mask, so no
    // change made after this constructor returns can be missed.
    XcbReply<xcb_get_input_focus_reply_t> sync(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    if (xcb_connection_has_error(c) || m_activeWindowAtom == XCB_ATOM_NONE) {
        drop();
        return;
    }
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &XcbActiveWindow::readEvents);
    // Events that came with the replies above are in xcb's queue already,
    // where the socket notifier cannot see them.
    QMetaObject::invokeMethod(this, &XcbActiveWindow::readEvents, Qt::QueuedConnection);
}

XcbActiveWindow::~XcbActiveWindow()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

void XcbActiveWindow::readEvents()
{
    while (m_connection) {
        // Replies awaited below may bring events along; this takes them from
        // xcb's queue as well as from the socket.
        XcbReply<xcb_generic_event_t> event(
            xcb_poll_for_event(m_connection));
        if (!event)
            break;
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            continue;
        const auto *property = reinterpret_cast<const xcb_property_notify_event_t *>(event.get());
        if (property->window == m_root && property->atom == m_activeWindowAtom)
            activeWindowChanged();
    }
    if (m_connection && xcb_connection_has_error(m_connection)) {
        drop();
        Q_EMIT disconnected();
    }
}

void XcbActiveWindow::activeWindowChanged()
{
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, m_root, m_activeWindowAtom, XCB_ATOM_WINDOW, 0, 1), nullptr));
    std::uint32_t window = 0;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) >= 4)
        window = *static_cast<const std::uint32_t *>(xcb_get_property_value(reply.get()));
    // The same window set again is no new activation; a window given back
    // after none (or a Wayland window under XWayland) is.
    const std::uint32_t last = m_lastWindow;
    m_lastWindow = window;
    ++m_changesRead;
    if (window == XCB_WINDOW_NONE || window == last || !isManaged(window))
        return;
    if (const auto pid = pidOf(window))
        Q_EMIT activated(*pid);
}

bool XcbActiveWindow::isManaged(std::uint32_t window)
{
    if (m_clientListAtom == XCB_ATOM_NONE)
        return true;
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        m_connection,
        xcb_get_property(m_connection, 0, m_root, m_clientListAtom, XCB_ATOM_WINDOW, 0, maxClients), nullptr));
    if (!reply || reply->format != 32)
        return false;
    const auto *windows = static_cast<const std::uint32_t *>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    for (int i = 0; i < count; ++i) {
        if (windows[i] == window)
            return true;
    }
    return false;
}

std::optional<qint64> XcbActiveWindow::pidOf(std::uint32_t window)
{
    if (m_resources) {
        // The server knows the process at the other end of the client's
        // socket: right even for a sandbox with its own process numbers.
        xcb_res_client_id_spec_t client{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        XcbReply<xcb_res_query_client_ids_reply_t> reply(xcb_res_query_client_ids_reply(
            m_connection, xcb_res_query_client_ids(m_connection, 1, &client), nullptr));
        if (reply) {
            for (auto it = xcb_res_query_client_ids_ids_iterator(reply.get()); it.rem; xcb_res_client_id_value_next(&it)) {
                // A value begins with the client id it answers for.
                const auto *id = reinterpret_cast<const xcb_res_client_id_spec_t *>(it.data);
                if (!(id->mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID)
                    || xcb_res_client_id_value_value_length(it.data) < 1)
                    continue;
                const std::uint32_t pid = *xcb_res_client_id_value_value(it.data);
                if (pid > 0)
                    return qint64(pid);
            }
        }
    }
    if (m_wmPidAtom == XCB_ATOM_NONE)
        return std::nullopt;
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, m_wmPidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return std::nullopt;
    const std::uint32_t pid = *static_cast<const std::uint32_t *>(xcb_get_property_value(reply.get()));
    return pid > 0 ? std::optional<qint64>(pid) : std::nullopt;
}

std::optional<QHash<qint64, int>> XcbActiveWindow::browserWindowsByPid()
{
    if (!m_connection || m_clientListAtom == XCB_ATOM_NONE || m_roleAtom == XCB_ATOM_NONE)
        return std::nullopt;
    XcbReply<xcb_get_property_reply_t> list(xcb_get_property_reply(
        m_connection,
        xcb_get_property(m_connection, 0, m_root, m_clientListAtom, XCB_ATOM_WINDOW, 0, maxClients), nullptr));
    if (!list || list->format != 32)
        return std::nullopt; // no window manager that lists its windows
    const auto *windows = static_cast<const std::uint32_t *>(xcb_get_property_value(list.get()));
    const int count = xcb_get_property_value_length(list.get()) / 4;
    // Every question goes out before the first answer is read: one round
    // trip for the lot.
    struct Asked {
        xcb_get_property_cookie_t role, type, transient;
    };
    std::vector<Asked> asked;
    asked.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        asked.push_back({xcb_get_property(m_connection, 0, windows[i], m_roleAtom, XCB_ATOM_STRING, 0, 16),
                         xcb_get_property(m_connection, 0, windows[i], m_typeAtom, XCB_ATOM_ATOM, 0, 16),
                         xcb_get_property(m_connection, 0, windows[i], XCB_ATOM_WM_TRANSIENT_FOR,
                                          XCB_ATOM_WINDOW, 0, 1)});
    }
    QHash<qint64, int> byPid;
    for (int i = 0; i < count; ++i) {
        XcbReply<xcb_get_property_reply_t> role(xcb_get_property_reply(m_connection, asked[i].role, nullptr));
        XcbReply<xcb_get_property_reply_t> type(xcb_get_property_reply(m_connection, asked[i].type, nullptr));
        XcbReply<xcb_get_property_reply_t> transient(
            xcb_get_property_reply(m_connection, asked[i].transient, nullptr));
        const bool isBrowser = role && role->format == 8
                               && QByteArray(static_cast<const char *>(xcb_get_property_value(role.get())),
                                             xcb_get_property_value_length(role.get()))
                                      == "browser";
        // A window without a type is a normal one.
        bool isNormal = !type || type->format != 32 || xcb_get_property_value_length(type.get()) < 4;
        if (!isNormal)
            isNormal = *static_cast<const std::uint32_t *>(xcb_get_property_value(type.get())) == m_normalTypeAtom;
        const bool isTransient = transient && transient->format == 32
                                 && xcb_get_property_value_length(transient.get()) >= 4
                                 && *static_cast<const std::uint32_t *>(xcb_get_property_value(transient.get())) != 0;
        if (!isBrowser || !isNormal || isTransient)
            continue;
        if (const auto pid = pidOf(windows[i]))
            ++byPid[*pid];
    }
    if (xcb_connection_has_error(m_connection)) {
        drop();
        Q_EMIT disconnected();
        return std::nullopt;
    }
    return byPid;
}

void XcbActiveWindow::drop()
{
    if (m_notifier) {
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    if (m_connection) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
    }
}
