/*
 * Turns the text files and links of a proc tree into plain values, one file of one process per
 * call for most readers, with no state kept between calls. The path comes from entryPath, the
 * bytes from readFile under a size cap, and each reader then parses them on its own. Any failure
 * on the way ends as nullopt or an empty value. Arguments, environment, sandbox info and the
 * program file's owner are fetched through BoundedRead, the rest directly. Two calls for one
 * number may meet two different processes, so a caller that joins their answers has to compare
 * Stat::startTime.
 */
#include "platform/linux/workspace/ProcFs.h"

#include "platform/linux/workspace/BoundedRead.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ProcFs {

namespace {

// The caps cut a longer file, they don't refuse it: a parser may get just the beginning.
constexpr qsizetype statCap = 4096;
constexpr qsizetype statusCap = 16 * 1024;
constexpr qsizetype cmdlineCap = 64 * 1024;
constexpr qsizetype cgroupCap = 16 * 1024;
// The kernel takes up to a quarter of the stack limit for arguments and
// environment together; what a launcher appends sits at the end.
constexpr qsizetype environCap = 1024 * 1024;
constexpr qsizetype flatpakInfoCap = 64 * 1024;

QByteArray entryPath(const QString &root, qint64 pid, const char *name)
{
    return QFile::encodeName(root) + '/' + QByteArray::number(pid) + '/' + name;
}

// The whole text has to be a decimal number. Empty text gives nullopt, so a 0 that comes back was
// really read.
std::optional<qulonglong> number(const QByteArray &text)
{
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok);
    return ok ? std::optional<qulonglong>(value) : std::nullopt;
}

} // namespace

// Success at the cap looks the same as success at the end of the file, so the caller cannot tell a
// cut file from one of exactly `cap` bytes. An error halfway drops what was read before it.
std::optional<QByteArray> readFile(const QByteArray &path, qsizetype cap)
{
    // A sandbox of the user's may put anything where .flatpak-info should
    // be: opening a pipe would wait for a writer, reading a device may never
    // end. Only files are read, and nothing waits to be opened.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    // Asked of the open descriptor, not of the path, so the file checked is the one read.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray data;
    // The step doubles after each read, up to 1 MiB, and the buffer is held to the cap. With a cap
    // of 65536 and reads that fill it, the buffer grows to 4096, 12288, 28672, 61440, then 65536.
    qsizetype chunk = std::min<qsizetype>(cap, 4096);
    while (data.size() < cap) {
        const qsizetype before = data.size();
        data.resize(std::min(cap, before + chunk));
        const ssize_t n = ::read(fd, data.data() + before, size_t(data.size() - before));
        // The bytes just added were never filled: they are taken off again before the retry, or
        // they would count as data.
        if (n < 0 && errno == EINTR) {
            data.resize(before);
            continue;
        }
        if (n <= 0) {
            data.resize(before);
            if (n < 0) {
                ::close(fd);
                return std::nullopt;
            }
            break;
        }
        // A read may bring less than asked; the next one must go on right behind what arrived.
        data.resize(before + n);
        chunk = std::min<qsizetype>(chunk * 2, 1 << 20);
    }
    ::close(fd);
    return data;
}

std::optional<Stat> stat(const QString &root, qint64 pid)
{
    const auto text = readFile(entryPath(root, pid, "stat"), statCap);
    if (!text)
        return std::nullopt;
    // The name sits in parentheses and may hold anything, ')' and spaces too:
    // the fields go on after the last ')'.
    const qsizetype open = text->indexOf('(');
    const qsizetype close = text->lastIndexOf(')');
    if (open < 0 || close < open)
        return std::nullopt;
    // "42 (a) b) S 1 ..." gives the name "a) b", fields[0] "S" and fields[1] "1". The count starts
    // at the state, the third field of the file, so each index here is three below the field's
    // number there.
    const QByteArrayList fields = text->mid(close + 1).trimmed().split(' ');
    // state ppid pgrp session tty_nr tpgid flags ... starttime is the 20th.
    if (fields.size() < 20 || fields[0].size() != 1)
        return std::nullopt;
    // The text must name the process that was asked for, and every number used must parse; a Stat
    // is never half filled.
    const auto leading = number(text->left(open).trimmed());
    const auto ppid = number(fields[1]);
    const auto flags = number(fields[6]);
    const auto start = number(fields[19]);
    if (!leading || *leading != qulonglong(pid) || !ppid || !flags || !start)
        return std::nullopt;
    Stat s;
    s.pid = pid;
    s.ppid = qint64(*ppid);
    s.state = fields[0][0];
    s.flags = quint32(*flags);
    s.startTime = *start;
    s.comm = text->mid(open + 1, close - open - 1);
    return s;
}

std::optional<uint> realUid(const QString &root, qint64 pid)
{
    const auto text = readFile(entryPath(root, pid, "status"), statusCap);
    if (!text)
        return std::nullopt;
    for (const QByteArray &line : text->split('\n')) {
        if (!line.startsWith("Uid:"))
            continue;
        // The line holds four ids between tabs, the real one first: "Uid:\t1000\t0\t0\t0" gives
        // 1000.
        const QByteArrayList ids = line.mid(4).simplified().split(' ');
        // A number too large for uint is refused, as the cast below would wrap it into some other
        // user's id.
        const auto uid = ids.isEmpty() ? std::nullopt : number(ids.first());
        if (!uid || *uid > UINT_MAX)
            return std::nullopt;
        return uint(*uid);
    }
    return std::nullopt;
}

std::optional<uint> ownerUid(const QString &root, qint64 pid)
{
    struct stat info {};
    // The leading colons pick the system call; a bare stat here would be ProcFs::stat.
    if (::stat((QFile::encodeName(root) + '/' + QByteArray::number(pid)).constData(), &info) != 0)
        return std::nullopt;
    return uint(info.st_uid);
}

QByteArray exe(const QString &root, qint64 pid)
{
    char target[PATH_MAX];
    const ssize_t n = ::readlink(entryPath(root, pid, "exe").constData(), target, sizeof target);
    // readlink cuts a long target without a word and adds no terminator. A full buffer may
    // therefore hold half a path, and is refused.
    if (n <= 0 || size_t(n) >= sizeof target)
        return {};
    QByteArray path(target, n);
    static const QByteArray deleted = " (deleted)";
    if (path.endsWith(deleted))
        path.chop(deleted.size());
    return path;
}

// Has to agree with exe() in each outcome: where that gives an empty path, this is true just for
// an empty `known`.
bool exeIs(const QByteArray &root, qint64 pid, const QByteArray &known)
{
    char path[PATH_MAX];
    const int length = std::snprintf(path, sizeof path, "%s/%lld/exe", root.constData(), static_cast<long long>(pid));
    if (length <= 0 || size_t(length) >= sizeof path)
        return known.isEmpty();
    char target[PATH_MAX];
    ssize_t n = ::readlink(path, target, sizeof target);
    if (n <= 0 || size_t(n) >= sizeof target)
        return known.isEmpty();
    static constexpr char deleted[] = " (deleted)";
    constexpr ssize_t deletedLength = sizeof deleted - 1;
    // "/usr/bin/foo (deleted)" is 22 bytes long; without the 10 of the suffix, 12 are left to
    // compare.
    if (n > deletedLength && std::memcmp(target + n - deletedLength, deleted, deletedLength) == 0)
        n -= deletedLength;
    return n == known.size() && std::memcmp(target, known.constData(), size_t(n)) == 0;
}

std::optional<uint> exeOwner(const QString &root, qint64 pid)
{
    // The program's own file system answers this one.
    const QByteArray path = entryPath(root, pid, "exe");
    // Two optionals are nested here: the outer one is empty when run gives no value, the inner one
    // when stat fails. Both end as nullopt.
    return BoundedRead::run<std::optional<uint>>(path, [path]() -> std::optional<uint> {
               struct stat info {};
               if (::stat(path.constData(), &info) != 0)
                   return std::nullopt;
               return uint(info.st_uid);
           })
        .value_or(std::nullopt);
}

// The process's memory is read, under its lock.
static std::optional<QByteArray> readBounded(const QByteArray &path, qsizetype cap)
{
    return BoundedRead::run<std::optional<QByteArray>>(path, [path, cap] { return readFile(path, cap); })
        .value_or(std::nullopt);
}

QByteArrayList cmdline(const QString &root, qint64 pid)
{
    auto text = readBounded(entryPath(root, pid, "cmdline"), cmdlineCap);
    if (!text || text->isEmpty())
        return {};
    // Each argument ends in a zero byte, so the last one is dropped before the split, or an empty
    // argument would follow. Empty ones in between stay: "a\0\0b\0" gives "a", "" and "b".
    if (text->endsWith('\0'))
        text->chop(1);
    return text->split('\0');
}

QByteArray cgroup(const QString &root, qint64 pid)
{
    return readFile(entryPath(root, pid, "cgroup"), cgroupCap).value_or(QByteArray());
}

QHash<QByteArray, QByteArray> environment(const QString &root, qint64 pid, const QByteArrayList &names)
{
    QHash<QByteArray, QByteArray> found;
    const auto text = readBounded(entryPath(root, pid, "environ"), environCap);
    if (!text)
        return found;
    for (const QByteArray &variable : text->split('\0')) {
        // Splits at the first '=', so "A=b=c" gives A the value "b=c". Strings without a name are
        // passed over.
        const qsizetype eq = variable.indexOf('=');
        if (eq <= 0)
            continue;
        const QByteArray name = variable.left(eq);
        // The first of two variables with one name wins, as with getenv.
        if (names.contains(name) && !found.contains(name))
            found.insert(name, variable.mid(eq + 1));
    }
    return found;
}

std::optional<QByteArray> flatpakInfo(const QString &root, qint64 pid)
{
    // "root" is a link to the process's own root folder, so the file is looked up in its sandbox,
    // not in ours.
    return readBounded(entryPath(root, pid, "root/.flatpak-info"), flatpakInfoCap);
}

std::vector<qint64> pids(const QString &root)
{
    std::vector<qint64> result;
    DIR *dir = ::opendir(QFile::encodeName(root).constData());
    if (!dir)
        return result;
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        // Passes over "self", "." and the other entries that are no process.
        if (*name < '1' || *name > '9')
            continue;
        qint64 pid = 0;
        bool digits = true;
        for (const char *c = name; *c; ++c) {
            // The bound is tested before the multiplication: at most 2^40 * 10 + 9 results, far
            // inside a qint64.
            if (*c < '0' || *c > '9' || pid > (qint64(1) << 40)) {
                digits = false;
                break;
            }
            pid = pid * 10 + (*c - '0');
        }
        if (digits)
            result.push_back(pid);
    }
    ::closedir(dir);
    // readdir promises no order, and callers are told it is ascending.
    std::sort(result.begin(), result.end());
    return result;
}

QByteArray lastPid(const QString &root)
{
    const auto text = readFile(QFile::encodeName(root) + "/loadavg", 256);
    if (!text)
        return {};
    // "0.10 0.20 0.30 1/200 4321" gives "4321". It stays text, since comparing it is enough to see
    // a change.
    const QByteArray trimmed = text->trimmed();
    return trimmed.mid(trimmed.lastIndexOf(' ') + 1);
}

QByteArray lastPid(int fd)
{
    char text[256];
    ssize_t n = -1;
    // Reads at offset 0 and leaves the file position alone, so one descriptor serves call after
    // call.
    do
        n = ::pread(fd, text, sizeof text, 0);
    while (n < 0 && errno == EINTR);
    if (n <= 0)
        return {};
    const QByteArray trimmed = QByteArray(text, n).trimmed();
    return trimmed.mid(trimmed.lastIndexOf(' ') + 1);
}

} // namespace ProcFs
