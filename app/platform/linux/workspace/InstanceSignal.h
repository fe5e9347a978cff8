#pragma once

#include <QList>

#include <functional>
#include <QString>

// Sends a signal to an app instance: its lead process and every process
// under it. Processes are reached through pidfds, each opened and then
// checked against the start time it must have, so a number that went to
// another process in the meantime is never hit. Always reads the real
// /proc: what it signals must be what it checked.
namespace InstanceSignal {

struct Limits {
    uint uid = 0;        // only this user's processes are signalled
    qint64 selfPid = 0;  // never this process, nor anything under it
    QString cgroupRoot;  // where the unified cgroup hierarchy is mounted; empty: none
    // Whether a process under the lead is another app's (an editor the app
    // started): it is left alone with what it started. Empty: none is.
    std::function<bool(qint64 pid)> isAnotherApp = {};
};

struct Outcome {
    bool delivered = false; // the lead process got the signal
    bool byCgroup = false;  // its app scope was killed whole through cgroup.kill
    QList<qint64> pids;     // every process the signal went to
};

// SIGKILL stops the whole tree first (so nothing forks past the kill),
// then kills it; where the instance alone fills its app scope, the scope's
// cgroup.kill does that in one write. Other signals go to each process
// once. Nothing is delivered when the lead is gone, is someone else's,
// started at another time, is this process or one of the session's own
// programs (SessionPrograms); those below the lead, and other apps it
// started, are left alone, with whatever they started.
Outcome send(qint64 pid, quint64 startTime, int signal, const Limits &limits);

// Where the unified (v2) cgroup hierarchy is mounted, from
// /proc/self/mountinfo; empty when there is none.
QString cgroupRoot();

} // namespace InstanceSignal
