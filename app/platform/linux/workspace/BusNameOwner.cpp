/*
 * Holds the unique name of a bus name's owner, asked for once at construction and then replaced as
 * the watcher reports changes.
 */
#include "platform/linux/workspace/BusNameOwner.h"

#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>

BusNameOwner::BusNameOwner(const QDBusConnection &bus, const QString &name, QObject *parent)
    : QObject(parent)
    , m_watcher(new QDBusServiceWatcher(name, bus, QDBusServiceWatcher::WatchForOwnerChange, this))
{
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &BusNameOwner::changed);
    // Asked after the watch is set, so no change can fall between the two.
    if (QDBusConnectionInterface *daemon = bus.interface()) {
        const QDBusReply<QString> owner = daemon->serviceOwner(name);
        if (owner.isValid())
            m_owner = owner.value();
    }
}

void BusNameOwner::changed(const QString &, const QString &, const QString &newOwner)
{
    // A change the constructor's query already saw can still arrive as a signal; it must not be
    // announced twice.
    if (newOwner == m_owner)
        return;
    m_owner = newOwner;
    Q_EMIT ownerChanged(m_owner);
}
