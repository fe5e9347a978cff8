#include "platform/linux/LinuxSystemEvents.h"

#include <QDBusConnection>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

qint64 msecs(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

qint64 sleepGapMs()
{
    return msecs(CLOCK_BOOTTIME) - msecs(CLOCK_MONOTONIC);
}

constexpr int sleepPollMs = 5000;
constexpr qint64 sleepJumpMs = 3000; // more than scheduling noise, less than any real sleep

} // namespace

LinuxSystemEvents::LinuxSystemEvents(QObject *parent)
    : SystemEvents(parent)
{
    QDBusConnection system = QDBusConnection::systemBus();
    if (system.isConnected()) {
        m_logind = system.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                                  QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
                                  this, SLOT(prepareForSleep(bool)));
    }
    if (!m_logind) {
        m_sleepGapMs = sleepGapMs();
        m_sleepPoll = new QTimer(this);
        m_sleepPoll->setInterval(sleepPollMs);
        connect(m_sleepPoll, &QTimer::timeout, this, &LinuxSystemEvents::pollSleepGap);
        m_sleepPoll->start();
    }

    m_clockFd = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_clockFd >= 0) {
        m_clockNotifier = new QSocketNotifier(m_clockFd, QSocketNotifier::Read, this);
        connect(m_clockNotifier, &QSocketNotifier::activated, this, &LinuxSystemEvents::clockWatchFired);
        armClockWatch();
    }
}

LinuxSystemEvents::~LinuxSystemEvents()
{
    delete m_clockNotifier;
    if (m_clockFd >= 0)
        close(m_clockFd);
}

void LinuxSystemEvents::prepareForSleep(bool sleeping)
{
    if (!sleeping)
        Q_EMIT woke();
}

void LinuxSystemEvents::pollSleepGap()
{
    const qint64 gap = sleepGapMs();
    const bool slept = gap - m_sleepGapMs > sleepJumpMs;
    m_sleepGapMs = gap;
    if (slept)
        Q_EMIT woke();
}

void LinuxSystemEvents::armClockWatch()
{
    // An absolute expiry far ahead: it never fires, it is only ever cancelled.
    itimerspec expiry{};
    expiry.it_value.tv_sec = time(nullptr) + 10L * 365 * 24 * 3600;
    timerfd_settime(m_clockFd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &expiry, nullptr);
}

void LinuxSystemEvents::clockWatchFired()
{
    std::uint64_t expirations = 0;
    const ssize_t n = read(m_clockFd, &expirations, sizeof expirations);
    const bool cancelled = n < 0 && errno == ECANCELED;
    armClockWatch();
    if (cancelled)
        Q_EMIT clockChanged();
}
