/*
 * Listens on its own Wayland connection and emits activated() when a window with an app id gains
 * the focus. The constructor connects and makes two blocking round trips; from then on a socket
 * notifier calls readEvents(), which dispatches events to the static callbacks in Listeners. These
 * keep one Toplevel per window handle, gather changes in its pending fields and commit them in
 * done(). Any failure ends in drop(), which releases everything and leaves m_display null, the
 * mark of an idle object.
 */
#include "platform/linux/workspace/WlrToplevels.h"

#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include <QSocketNotifier>

#include <wayland-client.h>

#include <algorithm>
#include <cstring>
#include <list>

namespace {

// The newest version whose events this reads; parent came with 3.
constexpr uint32_t managerVersion = 3;

} // namespace

// One window as the compositor last described it; events pile up until
// `done`.
struct WlrToplevels::Toplevel {
    // The handle's callbacks receive only the Toplevel, so this is their way back to the object
    // that emits.
    WlrToplevels *owner = nullptr;
    zwlr_foreign_toplevel_handle_v1 *handle = nullptr;
    QString appId;
    bool active = false;
    // Not reset by done(): a batch that changes only the state still carries the id sent earlier.
    QString pendingAppId;
    bool pendingActive = false;
};

// The protocol objects of the connection, which drop() destroys before it disconnects.
struct WlrToplevels::Globals {
    wl_registry *registry = nullptr;
    zwlr_foreign_toplevel_manager_v1 *manager = nullptr;
    std::list<Toplevel> toplevels; // addresses stay put: the handles' user data
};

// The protocol's callbacks, with the signatures libwayland calls them by.
struct WlrToplevels::Listeners {
    static void global(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
    {
        auto *self = static_cast<WlrToplevels *>(data);
        // Only the first manager offered is bound; every other global is ignored.
        if (self->m_globals->manager || std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) != 0)
            return;
        // Binding above the offered version is a protocol error, and above managerVersion events
        // could arrive that the listener has no slot for. An offer of 2 binds 2, an offer of 5
        // binds 3.
        self->m_globals->manager = static_cast<zwlr_foreign_toplevel_manager_v1 *>(wl_registry_bind(
            registry, name, &zwlr_foreign_toplevel_manager_v1_interface, std::min(version, managerVersion)));
        zwlr_foreign_toplevel_manager_v1_add_listener(self->m_globals->manager, &manager, self);
    }
    static void globalRemove(void *, wl_registry *, uint32_t) {}

    static void toplevel(void *data, zwlr_foreign_toplevel_manager_v1 *, zwlr_foreign_toplevel_handle_v1 *handle)
    {
        auto *self = static_cast<WlrToplevels *>(data);
        Toplevel &window = self->m_globals->toplevels.emplace_back();
        window.owner = self;
        window.handle = handle;
        // Attached while the new handle's event is being dispatched, so the details that follow
        // find a listener. The parameter hides the static member of the same name, hence the
        // qualified name.
        zwlr_foreign_toplevel_handle_v1_add_listener(handle, &WlrToplevels::Listeners::handle, &window);
    }
    static void finished(void *data, zwlr_foreign_toplevel_manager_v1 *manager)
    {
        auto *self = static_cast<WlrToplevels *>(data);
        zwlr_foreign_toplevel_manager_v1_destroy(manager);
        // Cleared so that drop() does not destroy it a second time. Windows already known keep
        // their handles and still report.
        self->m_globals->manager = nullptr;
    }

    // Events of no interest still need a function, as libwayland aborts on an empty listener slot.
    static void title(void *, zwlr_foreign_toplevel_handle_v1 *, const char *) {}
    static void appId(void *data, zwlr_foreign_toplevel_handle_v1 *, const char *appId)
    {
        static_cast<Toplevel *>(data)->pendingAppId = QString::fromUtf8(appId);
    }
    static void outputEnter(void *, zwlr_foreign_toplevel_handle_v1 *, wl_output *) {}
    static void outputLeave(void *, zwlr_foreign_toplevel_handle_v1 *, wl_output *) {}
    static void state(void *data, zwlr_foreign_toplevel_handle_v1 *, wl_array *states)
    {
        auto *window = static_cast<Toplevel *>(data);
        // Each event lists all states that hold now, so a missing "activated" means the window
        // lost the focus.
        window->pendingActive = false;
        const auto *values = static_cast<const uint32_t *>(states->data);
        // The array's size is in bytes, not entries.
        for (size_t i = 0; i < states->size / sizeof(uint32_t); ++i) {
            if (values[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED)
                window->pendingActive = true;
        }
    }
    static void done(void *data, zwlr_foreign_toplevel_handle_v1 *)
    {
        auto *window = static_cast<Toplevel *>(data);
        // A window that stays active is no new activation; one that gains
        // the focus, or its id, while active is.
        const bool news = window->pendingActive && (!window->active || window->pendingAppId != window->appId);
        window->active = window->pendingActive;
        window->appId = window->pendingAppId;
        // An active window without an id is stored but not announced. When its id arrives, it
        // differs from the stored empty one and the signal goes out then.
        if (news && !window->appId.isEmpty())
            Q_EMIT window->owner->activated(window->appId);
    }
    static void closed(void *data, zwlr_foreign_toplevel_handle_v1 *handle)
    {
        auto *window = static_cast<Toplevel *>(data);
        zwlr_foreign_toplevel_handle_v1_destroy(handle);
        // Frees the entry `window` points to, so nothing may use it after this.
        window->owner->m_globals->toplevels.remove_if([window](const Toplevel &t) { return &t == window; });
    }
    static void parent(void *, zwlr_foreign_toplevel_handle_v1 *, zwlr_foreign_toplevel_handle_v1 *) {}

    // libwayland keeps pointers to these tables, so they must outlive the objects. The entries
    // follow the order of the protocol's events.
    static constexpr wl_registry_listener registry{global, globalRemove};
    static constexpr zwlr_foreign_toplevel_manager_v1_listener manager{toplevel, finished};
    static constexpr zwlr_foreign_toplevel_handle_v1_listener handle{title,  appId, outputEnter, outputLeave,
                                                                      state,  done,  closed,      parent};
};

WlrToplevels::WlrToplevels(const QByteArray &display, QObject *parent)
    : QObject(parent)
    , m_globals(std::make_unique<Globals>())
{
    if (display.isEmpty())
        return;
    m_display = wl_display_connect(display.constData());
    if (!m_display)
        return;
    m_globals->registry = wl_display_get_registry(m_display);
    // Set before the first round trip, or the globals would arrive with nobody listening.
    wl_registry_add_listener(m_globals->registry, &Listeners::registry, this);
    // The first round trip brings the globals, the second the windows that
    // exist already, so none of them later reads as new.
    if (wl_display_roundtrip(m_display) < 0 || !m_globals->manager || wl_display_roundtrip(m_display) < 0) {
        // Also run when only the manager is missing, so isConnected() is false then too.
        drop();
        return;
    }
    m_notifier = new QSocketNotifier(wl_display_get_fd(m_display), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &WlrToplevels::readEvents);
}

WlrToplevels::~WlrToplevels()
{
    drop();
}

// Dispatching runs the callbacks, so activated() is emitted from in here. The flush sends what
// they queued, such as the destroy request of a closed window.
void WlrToplevels::readEvents()
{
    // The socket is readable, so this reads what is there without waiting.
    if (!m_display || wl_display_dispatch(m_display) < 0 || wl_display_flush(m_display) < 0)
        drop();
}

void WlrToplevels::drop()
{
    if (m_notifier) {
        // Switched off before the disconnect below closes its socket. Deleted later because drop()
        // may be running inside this notifier's own signal.
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    if (!m_display)
        return;
    // Handles, manager and registry belong to the connection and must go before it does.
    for (Toplevel &window : m_globals->toplevels)
        zwlr_foreign_toplevel_handle_v1_destroy(window.handle);
    m_globals->toplevels.clear();
    if (m_globals->manager)
        zwlr_foreign_toplevel_manager_v1_destroy(m_globals->manager);
    m_globals->manager = nullptr;
    if (m_globals->registry)
        wl_registry_destroy(m_globals->registry);
    m_globals->registry = nullptr;
    wl_display_disconnect(m_display);
    // Makes a second call, such as the destructor's, return early.
    m_display = nullptr;
}
