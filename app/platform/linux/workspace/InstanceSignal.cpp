#include "platform/linux/workspace/InstanceSignal.h"

#include "platform/linux/workspace/ProcFs.h"
#include "platform/linux/workspace/SessionPrograms.h"
#include "platform/linux/workspace/UnitAppId.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QScopeGuard>
#include <QSet>

#include <optional>

#include <csignal>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace InstanceSignal {

namespace {

const QString proc = QStringLiteral("/proc");
// Each round stops what forked since the last; a tree that still grows
// after this many is signalled as far as it is known.
constexpr int maxRounds = 8;
constexpr int maxCgroupDepth = 8;

int pidfdOpen(qint64 pid)
{
    return int(::syscall(SYS_pidfd_open, pid_t(pid), 0u));
}

bool pidfdSignal(int fd, int signal)
{
    return ::syscall(SYS_pidfd_send_signal, fd, signal, nullptr, 0u) == 0;
}

// A pidfd for the process only if it is the one meant: the number is
// checked after the pidfd holds it, so a reuse before the open shows as
// another start time, and none can happen after it.
int openChecked(qint64 pid, quint64 startTime, uint uid)
{
    const int fd = pidfdOpen(pid);
    if (fd < 0)
        return -1;
    const auto stat = ProcFs::stat(proc, pid);
    const auto owner = ProcFs::realUid(proc, pid);
    if (!stat || stat->startTime != startTime || stat->isDead() || stat->isKernelThread() || !owner
        || *owner != uid) {
        ::close(fd);
        return -1;
    }
    return fd;
}

struct Node {
    qint64 ppid = 0;
    quint64 startTime = 0;
    QByteArray comm;
};

bool isSession(qint64 pid, const QByteArray &comm)
{
    return SessionPrograms::isSessionProcess(proc, pid, ProcFs::exe(proc, pid), comm);
}

QHash<qint64, Node> readTree()
{
    QHash<qint64, Node> tree;
    for (qint64 pid : ProcFs::pids(proc)) {
        if (const auto stat = ProcFs::stat(proc, pid); stat && !stat->isDead())
            tree.insert(pid, Node{stat->ppid, stat->startTime, stat->comm});
    }
    return tree;
}

// Every process below the roots, breadth first.
QList<qint64> below(const QHash<qint64, Node> &tree, const QList<qint64> &roots)
{
    QHash<qint64, QList<qint64>> children;
    for (auto it = tree.cbegin(); it != tree.cend(); ++it)
        children[it->ppid].append(it.key());
    QList<qint64> found;
    QSet<qint64> seen(roots.cbegin(), roots.cend());
    QList<qint64> queue = roots;
    while (!queue.isEmpty()) {
        const qint64 at = queue.takeFirst();
        for (qint64 child : children.value(at)) {
            if (seen.contains(child))
                continue;
            seen.insert(child);
            found.append(child);
            queue.append(child);
        }
    }
    return found;
}

void collectCgroupProcs(const QString &folder, int depth, QSet<qint64> &pids)
{
    const auto text = ProcFs::readFile(QFile::encodeName(folder + QStringLiteral("/cgroup.procs")), 1 << 20);
    if (text) {
        for (const QByteArray &line : text->split('\n')) {
            bool ok = false;
            const qint64 pid = line.toLongLong(&ok);
            if (ok)
                pids.insert(pid);
        }
    }
    if (depth >= maxCgroupDepth)
        return;
    const QStringList subfolders = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString &sub : subfolders)
        collectCgroupProcs(folder + QLatin1Char('/') + sub, depth + 1, pids);
}

struct Scope {
    QString folder;
    QSet<qint64> pids;
};

// The lead's app scope, when the instance is all it holds and this process
// is not in it: then killing the cgroup kills exactly the instance, and
// whatever it forks meanwhile.
std::optional<Scope> soleScope(qint64 pid, const QHash<qint64, int> &members, const Limits &limits)
{
    if (limits.cgroupRoot.isEmpty())
        return std::nullopt;
    QString path;
    for (const QByteArray &line : ProcFs::cgroup(proc, pid).split('\n')) {
        if (line.startsWith("0::"))
            path = QString::fromUtf8(line.mid(3));
    }
    const QString unit = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    if (unit.isEmpty() || !UnitAppId::fromUnit(unit))
        return std::nullopt;
    Scope scope{QDir::cleanPath(limits.cgroupRoot + path), {}};
    if (!scope.folder.startsWith(QDir::cleanPath(limits.cgroupRoot) + QLatin1Char('/')))
        return std::nullopt;
    collectCgroupProcs(scope.folder, 0, scope.pids);
    if (!scope.pids.contains(pid) || scope.pids.contains(limits.selfPid))
        return std::nullopt;
    for (qint64 p : std::as_const(scope.pids)) {
        if (!members.contains(p))
            return std::nullopt;
    }
    return scope;
}

bool writeKill(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder + QStringLiteral("/cgroup.kill")).constData(),
                          O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, "1", 1) == 1;
    ::close(fd);
    return ok;
}

QString unescapeMountPath(const QByteArray &field)
{
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int byte = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(char(byte));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return QFile::decodeName(out);
}

} // namespace

Outcome send(qint64 pid, quint64 startTime, int signal, const Limits &limits)
{
    Outcome outcome;
    if (pid <= 1 || pid == limits.selfPid)
        return outcome;
    const int leadFd = openChecked(pid, startTime, limits.uid);
    if (leadFd < 0)
        return outcome;
    // Checked once the pidfd holds the number: it is this process's name.
    if (const auto lead = ProcFs::stat(proc, pid); !lead || isSession(pid, lead->comm)) {
        ::close(leadFd);
        return outcome;
    }
    QHash<qint64, int> members{{pid, leadFd}};
    QList<qint64> order{pid};
    auto closeAll = qScopeGuard([&] {
        for (int fd : std::as_const(members))
            ::close(fd);
    });

    // Adds the processes under the members, each checked, and says whether
    // there were any; nothing when the lead is below this process.
    auto gather = [&](bool stop) {
        const QHash<qint64, Node> tree = readTree();
        QSet<qint64> mine{limits.selfPid};
        for (qint64 p : below(tree, {limits.selfPid}))
            mine.insert(p);
        if (mine.contains(pid))
            return std::optional<bool>();
        // The session's own programs under the instance stay, and so does
        // what they started: a nested compositor's clients are its own. So
        // does another app started from this one, an editor say, with its
        // own processes.
        QList<qint64> apart;
        for (qint64 p : below(tree, order)) {
            if (!members.contains(p)
                && (isSession(p, tree.value(p).comm) || (limits.isAnotherApp && limits.isAnotherApp(p))))
                apart.append(p);
        }
        QSet<qint64> kept(apart.cbegin(), apart.cend());
        for (qint64 p : below(tree, apart))
            kept.insert(p);
        bool grew = false;
        for (qint64 p : below(tree, order)) {
            if (members.contains(p) || mine.contains(p) || kept.contains(p))
                continue;
            const int fd = openChecked(p, tree.value(p).startTime, limits.uid);
            if (fd < 0)
                continue;
            members.insert(p, fd);
            order.append(p);
            if (stop)
                pidfdSignal(fd, SIGSTOP);
            grew = true;
        }
        return std::optional<bool>(grew);
    };

    if (!gather(false))
        return outcome;
    QSet<qint64> inScope;
    if (signal == SIGKILL) {
        if (const auto scope = soleScope(pid, members, limits); scope && writeKill(scope->folder)) {
            outcome.byCgroup = true;
            inScope = scope->pids;
        } else {
            // Stopped processes cannot fork: stop the tree as far as it is
            // known, look again for what forked meanwhile, then kill it all.
            for (qint64 p : std::as_const(order))
                pidfdSignal(members.value(p), SIGSTOP);
            for (int round = 0; round < maxRounds; ++round) {
                const auto grew = gather(true);
                if (!grew || !*grew)
                    break;
            }
        }
    }
    for (qint64 p : std::as_const(order)) {
        // A process of the scope may be gone already: the cgroup's kill got it.
        if (pidfdSignal(members.value(p), signal) || inScope.contains(p)) {
            outcome.pids.append(p);
            if (p == pid)
                outcome.delivered = true;
        }
    }
    return outcome;
}

QString cgroupRoot()
{
    const auto text = ProcFs::readFile("/proc/self/mountinfo", 1 << 20);
    if (!text)
        return {};
    for (const QByteArray &line : text->split('\n')) {
        const qsizetype dash = line.indexOf(" - ");
        if (dash < 0)
            continue;
        const QByteArrayList after = line.mid(dash + 3).split(' ');
        const QByteArrayList before = line.left(dash).split(' ');
        if (!after.isEmpty() && after.first() == "cgroup2" && before.size() >= 5)
            return unescapeMountPath(before[4]);
    }
    return {};
}

} // namespace InstanceSignal
