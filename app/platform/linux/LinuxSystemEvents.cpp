#include "platform/linux/LinuxSystemEvents.h"

#include <QDBusConnection>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <utility>
#include <sys/inotify.h>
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

const QString timedateName = QStringLiteral("org.freedesktop.timedate1");
const QString timezoneProperty = QStringLiteral("Timezone");
constexpr qint64 zoneFileMaxBytes = 1 << 16; // zone files are a few kilobytes

} // namespace

LinuxSystemEvents::LinuxSystemEvents(QObject *parent)
    : LinuxSystemEvents(QStringLiteral("/etc/localtime"), parent)
{
}

LinuxSystemEvents::LinuxSystemEvents(const QString &zoneFile, QObject *parent)
    : SystemEvents(parent)
    , m_zoneFile(zoneFile)
{
    QDBusConnection system = QDBusConnection::systemBus();
    if (system.isConnected()) {
        m_logind = system.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                                  QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
                                  this, SLOT(prepareForSleep(bool)));
        // timedated is started on demand, so this follows whoever owns its
        // name at the time rather than the owner now.
        system.connect(timedateName, QStringLiteral("/org/freedesktop/timedate1"),
                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"), this,
                       SLOT(timedatePropertiesChanged(QString, QVariantMap, QStringList)));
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

    watchZoneFile();
}

LinuxSystemEvents::~LinuxSystemEvents()
{
    delete m_clockNotifier;
    if (m_clockFd >= 0)
        close(m_clockFd);
    delete m_zoneNotifier;
    if (m_zoneFd >= 0)
        close(m_zoneFd);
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

void LinuxSystemEvents::timedatePropertiesChanged(const QString &interface, const QVariantMap &changed,
                                                  const QStringList &invalidated)
{
    if (interface == timedateName && (changed.contains(timezoneProperty) || invalidated.contains(timezoneProperty)))
        Q_EMIT clockChanged();
}

void LinuxSystemEvents::watchZoneFile()
{
    // The folder, not the file: tools put a new link in place with a rename,
    // and a watch on the old file would never hear of it.
    m_zoneFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_zoneFd < 0)
        return;
    const QByteArray folder = QFile::encodeName(QFileInfo(m_zoneFile).absolutePath());
    if (inotify_add_watch(m_zoneFd, folder.constData(),
                          IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CLOSE_WRITE)
        < 0) {
        close(m_zoneFd);
        m_zoneFd = -1;
        return;
    }
    m_zoneFileState = zoneFileState();
    m_zoneNotifier = new QSocketNotifier(m_zoneFd, QSocketNotifier::Read, this);
    connect(m_zoneNotifier, &QSocketNotifier::activated, this, &LinuxSystemEvents::zoneFolderChanged);
}

void LinuxSystemEvents::zoneFolderChanged()
{
    const QByteArray name = QFile::encodeName(QFileInfo(m_zoneFile).fileName());
    bool touched = false;
    alignas(inotify_event) char buffer[4096];
    ssize_t n = 0;
    while ((n = read(m_zoneFd, buffer, sizeof buffer)) > 0) {
        for (ssize_t at = 0; at < n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            // An overflowed queue may have lost the event that mattered.
            if ((event->mask & IN_Q_OVERFLOW) || (event->len > 0 && name == event->name))
                touched = true;
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    if (!touched)
        return;
    // Tools rewrite the link even when the zone stays the same.
    QByteArray state = zoneFileState();
    if (state == m_zoneFileState)
        return;
    m_zoneFileState = std::move(state);
    Q_EMIT clockChanged();
}

// Where the zone file links to and what it holds: a new link or a new copy
// changes one or the other.
QByteArray LinuxSystemEvents::zoneFileState() const
{
    QFile file(m_zoneFile);
    QByteArray state = QFile::encodeName(file.symLinkTarget());
    state += '\0';
    if (file.open(QIODevice::ReadOnly))
        state += file.read(zoneFileMaxBytes);
    return state;
}
