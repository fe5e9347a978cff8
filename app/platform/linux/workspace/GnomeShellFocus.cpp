/*
 * Turns a D-Bus signal of GNOME Shell into focusChanged. The constructor subscribes and starts
 * following who owns the shell's bus name; an arriving signal is passed on only if its sender is
 * that owner.
 */
#include "platform/linux/workspace/GnomeShellFocus.h"

#include "platform/linux/workspace/BusNameOwner.h"

#include <QDBusMessage>

namespace {

const QString shellName = QStringLiteral("org.gnome.Shell");

} // namespace

GnomeShellFocus::GnomeShellFocus(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_shell(new BusNameOwner(bus, shellName, this))
{
    // connect() is not const, so it needs a copy; copies of a QDBusConnection share the same
    // connection.
    QDBusConnection connection(bus);
    m_subscribed = connection.connect(shellName, QStringLiteral("/org/gnome/Shell/Introspect"),
                                      QStringLiteral("org.gnome.Shell.Introspect"),
                                      QStringLiteral("RunningApplicationsChanged"), this,
                                      SLOT(runningApplicationsChanged(QDBusMessage)));
}

void GnomeShellFocus::runningApplicationsChanged(const QDBusMessage &message)
{
    // Any peer may send a signal of that name, even to this connection alone.
    if (m_shell->isOwner(message.service()))
        Q_EMIT focusChanged();
}
