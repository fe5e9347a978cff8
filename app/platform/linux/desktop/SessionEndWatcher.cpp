/*
 * Merges two sources into the SessionEnd signals. logind's announcement on the system bus emits
 * sessionEnding alone, while SIGTERM emits sessionEnding first and terminateNow right after it.
 */
#include "platform/linux/desktop/SessionEndWatcher.h"

#include "platform/linux/desktop/TerminationSignals.h"

#include <QDBusConnection>

SessionEndWatcher::SessionEndWatcher(QObject *parent)
    : SessionEnd(parent)
{
    QDBusConnection system = QDBusConnection::systemBus();
    if (system.isConnected())
        system.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                       QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForShutdown"), this,
                       SLOT(prepareForShutdown(bool)));
    auto *termination = new TerminationSignals(this);
    connect(termination, &TerminationSignals::terminationRequested, this, [this] {
        Q_EMIT sessionEnding();
        Q_EMIT terminateNow();
    });
}

void SessionEndWatcher::prepareForShutdown(bool starting)
{
    // logind sends the same signal with false once a shutdown is cancelled or over, which ends
    // nothing.
    if (starting)
        Q_EMIT sessionEnding();
}
