#include "platform/linux/desktop/ServiceNotifier.h"

#include "platform/linux/desktop/NotifySocket.h"

#include <QTimer>

#include <algorithm>
#include <unistd.h>

ServiceNotifier::ServiceNotifier(QObject *parent)
    : QObject(parent)
    , m_socket(qgetenv("NOTIFY_SOCKET"))
{
    // Only the process the manager started may feed its watchdog; a child
    // that inherited the variables must not keep a hung parent alive.
    const qint64 watchdogPid = qEnvironmentVariableIntValue("WATCHDOG_PID");
    const qint64 usec = qgetenv("WATCHDOG_USEC").toLongLong();
    if (m_socket.isEmpty() || usec <= 0 || (watchdogPid > 0 && watchdogPid != ::getpid()))
        return;
    m_watchdog = new QTimer(this);
    m_watchdog->setInterval(int(std::max<qint64>(usec / 2000, 1)));
    connect(m_watchdog, &QTimer::timeout, this, [this] { send("WATCHDOG=1"); });
}

void ServiceNotifier::ready()
{
    if (m_socket.isEmpty())
        return;
    send("READY=1");
    if (m_watchdog) {
        send("WATCHDOG=1");
        m_watchdog->start();
    }
}

bool ServiceNotifier::send(const QByteArray &state) const
{
    return NotifySocket::send(m_socket, state);
}
