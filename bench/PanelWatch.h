// What a person would see of the blocker's warning on an X server: the
// panel's window (override-redirect, titled "{app} is blocked") mapped and
// unmapped, and changes of _NET_ACTIVE_WINDOW, each timed as it is read.
// Also finds an app's managed window and makes a window of its own.
#pragma once

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/types.h>
#include <thread>
#include <utility>

class PanelWatch {
public:
    using Clock = std::chrono::steady_clock;

    explicit PanelWatch(std::string panelTitle)
        : m_c(xcb_connect(nullptr, nullptr))
        , m_panelTitle(std::move(panelTitle))
    {
        if (xcb_connection_has_error(m_c))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        m_activeWindow = atom("_NET_ACTIVE_WINDOW");
        m_clientList = atom("_NET_CLIENT_LIST");
        m_wmPid = atom("_NET_WM_PID");
        m_netWmName = atom("_NET_WM_NAME");
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_c, m_root, XCB_CW_EVENT_MASK, &mask);
        free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    }
    ~PanelWatch() { xcb_disconnect(m_c); }

    bool isValid() const { return !xcb_connection_has_error(m_c); }

    struct Seen {
        std::optional<Clock::time_point> panelMapped;
        std::optional<Clock::time_point> panelUnmapped;
        std::optional<Clock::time_point> activeChanged;
    };

    // Reads events until `done` says so or the deadline passes; each event
    // is timed as it is read.
    Seen watch(Clock::time_point deadline, const std::function<bool(const Seen &)> &done)
    {
        Seen seen;
        while (!done(seen)) {
            xcb_generic_event_t *event = xcb_poll_for_event(m_c);
            if (!event) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
                if (left <= std::chrono::milliseconds(0) || xcb_connection_has_error(m_c))
                    break;
                pollfd fd{xcb_get_file_descriptor(m_c), POLLIN, 0};
                poll(&fd, 1, int(std::min<long long>(left.count(), 50)));
                continue;
            }
            const auto at = Clock::now();
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_MAP_NOTIFY) {
                const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
                if (map->override_redirect && isPanel(map->window)) {
                    m_panel = map->window;
                    seen.panelMapped = at;
                }
            } else if (type == XCB_UNMAP_NOTIFY) {
                const auto *unmap = reinterpret_cast<xcb_unmap_notify_event_t *>(event);
                if (unmap->window == m_panel && m_panel != XCB_NONE)
                    seen.panelUnmapped = at;
            } else if (type == XCB_PROPERTY_NOTIFY) {
                const auto *property = reinterpret_cast<xcb_property_notify_event_t *>(event);
                if (property->window == m_root && property->atom == m_activeWindow && !seen.activeChanged)
                    seen.activeChanged = at;
            }
            free(event);
        }
        return seen;
    }

    // The managed window whose _NET_WM_PID is `pid`.
    xcb_window_t windowOf(pid_t pid, Clock::time_point deadline)
    {
        while (Clock::now() < deadline) {
            xcb_get_property_reply_t *list = xcb_get_property_reply(
                m_c, xcb_get_property(m_c, 0, m_root, m_clientList, XCB_ATOM_WINDOW, 0, 4096), nullptr);
            xcb_window_t found = XCB_NONE;
            if (list && list->format == 32) {
                const auto *windows = static_cast<const xcb_window_t *>(xcb_get_property_value(list));
                const int count = xcb_get_property_value_length(list) / 4;
                for (int i = 0; i < count && found == XCB_NONE; ++i) {
                    if (pidOf(windows[i]) == uint32_t(pid))
                        found = windows[i];
                }
            }
            free(list);
            if (found != XCB_NONE)
                return found;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return XCB_NONE;
    }

    // A plain window of the bench's own, naming no process. Inkfence hears
    // only changes of the active window, and a new app window is active
    // from the start: this one is raised first, so that the raise of the
    // app is a change, as when a person comes back to an app.
    xcb_window_t makeElsewhere()
    {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        const xcb_window_t window = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, window, m_root, 0, 0, 320, 200, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        const std::string name = "Elsewhere";
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            uint32_t(name.size()), name.data());
        xcb_map_window(m_c, window);
        xcb_flush(m_c);
        return window;
    }

    void destroy(xcb_window_t window)
    {
        xcb_destroy_window(m_c, window);
        xcb_flush(m_c);
    }

    // Waits until no override-redirect window of Inkfence is on screen: a
    // notice still showing (the sign-in's, say) would take the warning into
    // its window without a new map.
    bool waitQuiet(pid_t inkfence, Clock::time_point deadline)
    {
        while (Clock::now() < deadline) {
            if (!noticeShowing(inkfence))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    bool panelShowing()
    {
        if (m_panel == XCB_NONE)
            return false;
        xcb_get_window_attributes_reply_t *attributes =
            xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, m_panel), nullptr);
        const bool viewable = attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED;
        free(attributes);
        return viewable;
    }

    // An override-redirect window of Inkfence on screen: a notice.
    bool noticeShowing(pid_t inkfence)
    {
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(m_c, xcb_query_tree(m_c, m_root), nullptr);
        if (!tree)
            return false;
        const xcb_window_t *children = xcb_query_tree_children(tree);
        bool showing = false;
        for (int i = 0; i < xcb_query_tree_children_length(tree) && !showing; ++i) {
            xcb_get_window_attributes_reply_t *attributes =
                xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, children[i]), nullptr);
            showing = attributes && attributes->override_redirect && attributes->map_state == XCB_MAP_STATE_VIEWABLE
                && pidOf(children[i]) == uint32_t(inkfence);
            free(attributes);
        }
        free(tree);
        return showing;
    }

private:
    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *reply =
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return found;
    }

    std::string text(xcb_window_t window, xcb_atom_t property)
    {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
        std::string value;
        if (reply && reply->format == 8)
            value.assign(static_cast<const char *>(xcb_get_property_value(reply)),
                         size_t(xcb_get_property_value_length(reply)));
        free(reply);
        return value;
    }

    bool isPanel(xcb_window_t window)
    {
        return text(window, m_netWmName) == m_panelTitle || text(window, XCB_ATOM_WM_NAME) == m_panelTitle;
    }

    uint32_t pidOf(xcb_window_t window)
    {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, window, m_wmPid, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        uint32_t pid = 0;
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
            pid = *static_cast<const uint32_t *>(xcb_get_property_value(reply));
        free(reply);
        return pid;
    }

    xcb_connection_t *m_c;
    xcb_window_t m_root = XCB_NONE;
    xcb_window_t m_panel = XCB_NONE;
    xcb_atom_t m_activeWindow = XCB_ATOM_NONE;
    xcb_atom_t m_clientList = XCB_ATOM_NONE;
    xcb_atom_t m_wmPid = XCB_ATOM_NONE;
    xcb_atom_t m_netWmName = XCB_ATOM_NONE;
    std::string m_panelTitle;
};
