/*
 * Asks the bus which user id owns the message's sender and compares it with this process's
 * effective one; a failed lookup counts as no match.
 */
#include "platform/linux/desktop/BusCaller.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

#include <unistd.h>

bool callerIsOurUser(const QDBusConnection &connection, const QDBusMessage &message)
{
    const QDBusReply<uint> uid = connection.interface()->serviceUid(message.service());
    return uid.isValid() && uid.value() == ::geteuid();
}
