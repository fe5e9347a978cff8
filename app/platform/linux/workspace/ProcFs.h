#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QHash>
#include <QString>

#include <optional>
#include <vector>

// Small readers of /proc. Each takes the root it reads under (the real
// "/proc", or a fixture tree in tests) and answers nothing, never an error,
// when the process is gone or its files cannot be read: processes vanish
// between any two reads.
namespace ProcFs {

struct Stat {
    qint64 pid = 0;
    qint64 ppid = 0;
    char state = '?';
    quint32 flags = 0;
    quint64 startTime = 0; // clock ticks after boot
    QByteArray comm;       // at most 15 bytes, as the kernel keeps it

    // Exited but not yet reaped: it holds its number and nothing else.
    bool isDead() const { return state == 'Z' || state == 'X' || state == 'x'; }
    bool isKernelThread() const { return flags & 0x00200000u; } // PF_KTHREAD
};

// /proc/PID/stat.
std::optional<Stat> stat(const QString &root, qint64 pid);
// The real user id, from /proc/PID/status.
std::optional<uint> realUid(const QString &root, qint64 pid);
// The owner of /proc/PID: the effective user, or root for a process that
// made itself undumpable. One stat(), where status is a page of text.
std::optional<uint> ownerUid(const QString &root, qint64 pid);
// Where /proc/PID/exe points, without the " (deleted)" the kernel adds
// after an upgrade; empty when unreadable.
QByteArray exe(const QString &root, qint64 pid);
// Whether /proc/PID/exe still reads `known` (as exe() gives it), without
// a heap allocation: the slow round asks this of every process. `root` as
// QFile::encodeName gives it.
bool exeIs(const QByteArray &root, qint64 pid, const QByteArray &known);
// The owner of the file the process runs (through /proc/PID/exe, so a
// program deleted or outside our mount namespace too).
std::optional<uint> exeOwner(const QString &root, qint64 pid);
// The arguments of /proc/PID/cmdline.
QByteArrayList cmdline(const QString &root, qint64 pid);
// /proc/PID/cgroup as it reads.
QByteArray cgroup(const QString &root, qint64 pid);
// The variables named, of those /proc/PID/environ holds.
QHash<QByteArray, QByteArray> environment(const QString &root, qint64 pid, const QByteArrayList &names);
// /proc/PID/root/.flatpak-info, which Flatpak puts at the root of every
// sandbox it builds.
std::optional<QByteArray> flatpakInfo(const QString &root, qint64 pid);

// The numbers of every process, ascending.
std::vector<qint64> pids(const QString &root);
// The last process number handed out (the last field of /proc/loadavg):
// while it stays the same, no process has been started. Empty when there is
// no such file.
QByteArray lastPid(const QString &root);
// The same from /proc/loadavg opened once, as `fd`: one read each time.
QByteArray lastPid(int fd);

// At most `cap` bytes of a file; nothing when it cannot be opened or is no
// regular file. Reads files whose size stat() does not tell, as /proc's are.
std::optional<QByteArray> readFile(const QByteArray &path, qsizetype cap);

} // namespace ProcFs
