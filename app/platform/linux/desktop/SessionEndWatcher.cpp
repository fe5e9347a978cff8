/*
 * Combines logind's shutdown signal and the process's termination signal into three outcomes:
 * sessionEnding, killed and terminateNow. The shutdown signal is remembered in m_shutdown, which
 * decides how a later termination request is read.
 */
#include "platform/linux/desktop/SessionEndWatcher.h"

#include "platform/linux/desktop/TerminationSignals.h"

#include <QDBusConnection>

SessionEndWatcher::SessionEndWatcher(std::function<bool()> managerEnding, QObject *parent)
    : SessionEnd(parent)
    , m_managerEnding(std::move(managerEnding))
{
    QDBusConnection system = QDBusConnection::systemBus();
    // The slot is given as text and looked up at run time, so renaming it or changing its bool
    // argument breaks this without a compile error.
    if (system.isConnected())
        system.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                       QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForShutdown"), this,
                       SLOT(prepareForShutdown(bool)));
    auto *termination = new TerminationSignals(this);
    connect(termination, &TerminationSignals::terminationRequested, this, &SessionEndWatcher::terminationRequested);
}

void SessionEndWatcher::prepareForShutdown(bool starting)
{
    // logind sends false when a shutdown is no longer under way, which announces no end.
    if (!starting)
        return;
    m_shutdown = true;
    Q_EMIT sessionEnding();
}

void SessionEndWatcher::terminationRequested()
{
    // An empty m_managerEnding counts as "not ending", so without a shutdown signal the request is
    // then reported as killed.
    if (!m_shutdown && !(m_managerEnding && m_managerEnding())) {
        Q_EMIT killed();
        return;
    }
    if (!m_shutdown)
        Q_EMIT sessionEnding(); // once: power-off has said it already
    // Comes after sessionEnding, so listeners hear of the session's end before they are told to
    // terminate.
    Q_EMIT terminateNow();
}
