/*
 * Looks for an XEmbed tray on one X screen, first by asking and then by waiting. The constructor
 * connects and asks whether the tray selection has an owner; if not, a socket notifier runs
 * readEvents until a MANAGER message names that selection. Finding a tray either way ends in drop,
 * so once construction is over an open connection means the wait goes on.
 */
#include "platform/linux/gui/XEmbedTrayWatch.h"

#include "platform/linux/XcbReply.h"

#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <string>

namespace {

std::uint32_t internAtom(xcb_connection_t *c, const std::string &name)
{
    XcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.data()), nullptr));
    return reply ? reply->atom : std::uint32_t(XCB_ATOM_NONE);
}

} // namespace

XEmbedTrayWatch::XEmbedTrayWatch(const QByteArray &display, QObject *parent)
    : QObject(parent)
{
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screenNumber);
    // xcb_connect returns an object even when it fails, and that object must still be
    // disconnected. m_connection stays null.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return;
    }
    m_connection = c;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem) {
        drop();
        return;
    }
    m_selection = internAtom(c, "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber));
    m_manager = internAtom(c, "MANAGER");
    // A tray announces itself to the root window's structure listeners;
    // listening before looking leaves no gap for one to slip through.
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, screens.data->root, XCB_CW_EVENT_MASK, &mask);
    if (m_selection == XCB_ATOM_NONE || m_manager == XCB_ATOM_NONE) {
        drop();
        return;
    }
    // Nothing can be connected to trayAppeared yet, so a tray found during construction shows only
    // through trayExists.
    if (selectionOwned()) {
        m_tray = true;
        drop();
        return;
    }
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &XEmbedTrayWatch::readEvents);
    xcb_flush(c);
    // Events read while the selection was asked for wait in xcb's queue.
    readEvents();
}

XEmbedTrayWatch::~XEmbedTrayWatch()
{
    drop();
}

bool XEmbedTrayWatch::selectionOwned()
{
    XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, m_selection), nullptr));
    return owner && owner->owner != XCB_NONE;
}

void XEmbedTrayWatch::readEvents()
{
    if (!m_connection)
        return;
    bool announced = false;
    while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(m_connection)}) {
        // The top bit marks events sent with SendEvent, as MANAGER messages are: 161 & 0x7f gives
        // 33, a client message.
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            continue;
        const auto *message = reinterpret_cast<const xcb_client_message_event_t *>(event.get());
        announced = announced
            || (message->type == m_manager && message->format == 32 && message->data.data32[1] == m_selection);
    }
    // The socket of a lost connection stays readable and would wake the notifier without end.
    if (xcb_connection_has_error(m_connection)) {
        drop();
        return;
    }
    if (announced)
        found();
}

void XEmbedTrayWatch::found()
{
    // Set before the signal, so a slot that asks trayExists gets true.
    m_tray = true;
    drop();
    Q_EMIT trayAppeared();
}

void XEmbedTrayWatch::drop()
{
    // The notifier goes before its descriptor is closed. Both pointers end null, so the destructor
    // may call this again.
    delete m_notifier;
    m_notifier = nullptr;
    if (m_connection)
        xcb_disconnect(m_connection);
    m_connection = nullptr;
}
