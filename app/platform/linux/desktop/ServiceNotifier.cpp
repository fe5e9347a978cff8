#include "platform/linux/desktop/ServiceNotifier.h"

#include <QTimer>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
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
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (m_socket.size() >= qsizetype(sizeof(address.sun_path)))
        return false;
    std::memcpy(address.sun_path, m_socket.constData(), size_t(m_socket.size()));
    if (address.sun_path[0] == '@')
        address.sun_path[0] = '\0'; // an abstract socket
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(m_socket.size()));
    const bool sent = ::sendto(fd, state.constData(), size_t(state.size()), MSG_NOSIGNAL,
                               reinterpret_cast<const sockaddr *>(&address), length)
        == state.size();
    ::close(fd);
    return sent;
}
