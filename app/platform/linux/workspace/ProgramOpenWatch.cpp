#include "platform/linux/workspace/ProgramOpenWatch.h"

#include "platform/linux/workspace/ProcFs.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>

#include <sys/auxv.h>
#include <sys/inotify.h>
#include <unistd.h>

QByteArray ProgramOpenWatch::dynamicLoader()
{
    const unsigned long base = ::getauxval(AT_BASE);
    if (base == 0)
        return {};
    // Far more than the mappings of any process of ours, yet bounded.
    constexpr qsizetype mapsCap = 16 * 1024 * 1024;
    const std::optional<QByteArray> maps = ProcFs::readFile("/proc/self/maps", mapsCap);
    if (!maps)
        return {};
    // "start-end perms offset dev inode   path"
    const QByteArray start = QByteArray::number(qulonglong(base), 16) + '-';
    const QList<QByteArray> lines = maps->split('\n');
    for (const QByteArray &line : lines) {
        if (!line.startsWith(start))
            continue;
        const qsizetype path = line.indexOf(" /");
        return path < 0 ? QByteArray() : line.mid(path + 1);
    }
    return {};
}

ProgramOpenWatch::ProgramOpenWatch(QObject *parent)
    : QObject(parent)
    , m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    , m_rewatch(new QTimer(this))
{
    m_rewatch->setSingleShot(true);
    m_rewatch->setInterval(rewatchMs);
    connect(m_rewatch, &QTimer::timeout, this, &ProgramOpenWatch::rewatchGone);
    if (m_fd < 0)
        return;
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ProgramOpenWatch::readEvents);
}

ProgramOpenWatch::~ProgramOpenWatch()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void ProgramOpenWatch::watch(const QByteArrayList &paths)
{
    m_paths = paths;
    m_retries = 0;
    if (m_fd < 0)
        return;
    for (auto it = m_byDescriptor.cbegin(); it != m_byDescriptor.cend(); ++it)
        ::inotify_rm_watch(m_fd, it.key());
    m_byDescriptor.clear();
    rewatchGone();
}

namespace {

// IN_ATTRIB comes when the file loses a link (replaced by a rename), and
// IN_MOVE_SELF when it is renamed away: either way its path names another
// file now, or none. IN_DONT_FOLLOW: the paths are resolved already; a link
// put there later is no program of the app's.
constexpr uint32_t mask = IN_OPEN | IN_ATTRIB | IN_MOVE_SELF | IN_DONT_FOLLOW;

} // namespace

void ProgramOpenWatch::rewatchGone()
{
    bool missing = false;
    for (const QByteArray &path : std::as_const(m_paths)) {
        if (isWatching(path))
            continue;
        const int wd = ::inotify_add_watch(m_fd, path.constData(), mask);
        if (wd >= 0)
            m_byDescriptor.insert(wd, path);
        else if (errno == ENOENT)
            missing = true; // between a package's removal and its new file
    }
    // A while, not for ever: a program removed for good comes back, if at
    // all, with a change of the desktop entries, which watches anew.
    if (!missing)
        m_retries = 0;
    else if (!m_rewatch->isActive() && m_retries++ < maxRetries)
        m_rewatch->start();
}

void ProgramOpenWatch::replaced(int wd)
{
    const auto it = m_byDescriptor.constFind(wd);
    if (it == m_byDescriptor.cend())
        return;
    const QByteArray path = *it;
    // The same file answers with the same descriptor, a new one with another.
    const int now = ::inotify_add_watch(m_fd, path.constData(), mask);
    if (now == wd)
        return;
    m_byDescriptor.remove(wd);
    ::inotify_rm_watch(m_fd, wd);
    if (now >= 0)
        m_byDescriptor.insert(now, path);
    else if (!m_rewatch->isActive())
        m_rewatch->start();
}

void ProgramOpenWatch::readEvents()
{
    alignas(inotify_event) char buffer[4096];
    bool anyOpen = false;
    bool gone = false;
    bool overflowed = false;
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            if (event.mask & IN_OPEN)
                anyOpen = true;
            // The file was removed: the watch went with its inode.
            if (event.mask & IN_IGNORED) {
                m_byDescriptor.remove(event.wd);
                gone = true;
            }
            if (event.mask & (IN_ATTRIB | IN_MOVE_SELF))
                replaced(event.wd);
            // Events were lost: an open among them, maybe, and a file's
            // replacement. A look is due, and every path is watched anew.
            if (event.mask & IN_Q_OVERFLOW) {
                anyOpen = true;
                overflowed = true;
            }
            at += ssize_t(sizeof(inotify_event)) + event.len;
        }
    }
    if (overflowed) {
        for (const int wd : m_byDescriptor.keys())
            replaced(wd);
        rewatchGone();
    }
    if (gone && !m_rewatch->isActive())
        m_rewatch->start();
    if (anyOpen)
        Q_EMIT opened();
}
