#include "platform/linux/desktop/DBusApplication.h"

#include "platform/linux/desktop/BusCaller.h"

#include <QDBusMessage>


DBusApplication::DBusApplication(QObject *parent)
    : QObject(parent)
{
}

bool DBusApplication::registerOn(QDBusConnection bus)
{
    if (!bus.isConnected())
        return false;
    if (!bus.registerObject(QString::fromLatin1(objectPath), this, QDBusConnection::ExportAllSlots))
        return false;
    return bus.registerService(QString::fromLatin1(serviceName));
}

bool DBusApplication::callerIsOurUser()
{
    // The address may carry a sign-in token.
    if (::callerIsOurUser(connection(), message()))
        return true;
    sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Only the user running Inkfence may talk to it."));
    return false;
}

void DBusApplication::Activate(const QVariantMap &)
{
    // The app menu's entry: without a tray (stock GNOME) this is the user's
    // only way back to Inkfence.
    if (callerIsOurUser())
        Q_EMIT activated();
}

void DBusApplication::Open(const QStringList &uris, const QVariantMap &)
{
    if (callerIsOurUser() && !uris.isEmpty())
        Q_EMIT urlsReceived(uris);
}

void DBusApplication::ActivateAction(const QString &, const QVariantList &, const QVariantMap &)
{
    if (callerIsOurUser())
        sendErrorReply(QDBusError::NotSupported, QStringLiteral("Inkfence has no actions."));
}
