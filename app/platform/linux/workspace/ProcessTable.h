#pragma once

#include "platform/linux/workspace/AppIdentity.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class DesktopEntryIndex;
class WatchedPrograms;

// A process of the user, as the table knows it.
struct TrackedProcess {
    qint64 pid = 0;
    qint64 ppid = 0;
    quint64 startTime = 0;
    QString id; // canonical app id; empty when no rule knows it
    AppIdentity::Facts facts;
    qint64 firstSeenMs = 0;
    QStringList reported; // ids it has been announced as launched under
};

// The processes of one user under a /proc root, kept up to date cheaply: a
// tick lists the process numbers (only when the kernel has handed out a new
// one since the last tick) and looks only at the numbers that are new, and
// again, a few times, at those still young, which may exec or join their
// scope a moment after they appear. Other users' processes and kernel threads are noted
// and never read again.
class ProcessTable {
public:
    // How long a new process is looked at again, and at what ages: often
    // at first, when most exec or join their scope, then less.
    static constexpr qint64 youngMs = 2000;
    static constexpr qint64 lookAgesMs[] = {250, 500, 1000, 1750};

    // How often a process is asked whether it ran another program since it
    // was read (a late exec): a readlink each, nothing more. Every 2 s those
    // a user can make exec later: shells, interpreters and launchers, and
    // programs that are not the system's (their own, or copies); the
    // system's other programs, which exec nothing of the user's choosing
    // long after they start, every 30 s.
    static constexpr qint64 recheckMs = 2000;
    static constexpr qint64 recheckAllMs = 30000;

    ProcessTable(const QString &procRoot, uint uid);
    ~ProcessTable();
    ProcessTable(const ProcessTable &) = delete;
    ProcessTable &operator=(const ProcessTable &) = delete;

    // The programs every process is checked against first (see AppIdentity);
    // kept by the caller. Takes effect at the next read: reresolve() to apply
    // it to what runs.
    void setWatched(const WatchedPrograms *watched) { m_watched = watched; }

    // Reads every process as it is now; none of them counts as launched.
    void prime(const DesktopEntryIndex &index, qint64 nowMs);
    // One tick. Answers the instance leads that became known as an app
    // since the last tick, parents first.
    QList<TrackedProcess> poll(const DesktopEntryIndex &index, qint64 nowMs);
    // Reads every known process's identity again, as after the desktop
    // entries changed; reports nothing.
    void reresolve(const DesktopEntryIndex &index);
    // The slow round: resolves again every process (of those that may exec
    // late, unless `everyone`) whose executable is no longer the one it was
    // read with, and answers, as poll() does, the instance leads that
    // became known as an app by it.
    QList<TrackedProcess> recheck(const DesktopEntryIndex &index, bool everyone = true);

    // The lead process of every running app instance: the top-most process
    // of its id in the tree. Freshens what it relies on first: processes
    // that ended are dropped, parents re-read (children of an ended lead go
    // to a new parent and may lead now).
    QList<TrackedProcess> instances();
    // The instance a process belongs to: the lead above the nearest process
    // with an id, or the process itself without an id. Nothing for a process
    // that is not the user's or no longer runs. A process that ran another
    // program since it was read is resolved again first.
    std::optional<TrackedProcess> instanceOf(qint64 pid, const DesktopEntryIndex &index, qint64 nowMs);

    // Whether a tick would have listed the processes (for the benchmark).
    bool lastPollListed() const { return m_listed; }

private:
    struct Entry {
        bool ours = false;
        bool mayExecLate = true; // see recheckMs
        int looks = 0; // looks taken since the first
        TrackedProcess process;
    };

    void track(qint64 pid, const DesktopEntryIndex &index, qint64 nowMs);
    bool look(Entry &entry, const DesktopEntryIndex &index);
    bool refresh(Entry &entry);
    QList<TrackedProcess> newlyKnown(const QList<qint64> &touched);
    bool mayExecLate(qint64 pid, const QByteArray &exe) const;
    QString resolve(qint64 pid, const AppIdentity::Facts &facts, const DesktopEntryIndex &index) const;
    bool isLead(const TrackedProcess &process) const;
    TrackedProcess leadOf(const TrackedProcess &process) const;
    void forget(qint64 pid);
    // Notes a number found outside a listing, so that the next listing does
    // not take it for new.
    void remember(qint64 pid);

    QString m_root;
    QByteArray m_rootPath; // m_root as the system calls take it
    uint m_uid;
    QByteArray m_lastPid;
    int m_loadavg = -1; // /proc/loadavg, read at every tick
    std::vector<qint64> m_pids; // ascending, as last listed
    QHash<qint64, Entry> m_entries;
    QList<qint64> m_young; // still to be looked at again
    bool m_listed = false;
    const WatchedPrograms *m_watched = nullptr;
};
