// What the Linux workspace costs, with a crowd of idle processes of the
// user around it: one 250 ms tick, against reading every process; the slow
// round that finds late execs; and the
// CPU an idle workspace takes over a minute. Figures are printed for people
// to read, never checked.
//   bench_workspace [--processes N] [--seconds S]
// In a PID namespace of its own, other users' processes starting around it
// stay out of the figures:
//   unshare --pid --fork --mount-proc bench_workspace

#include "platform/linux/workspace/AppIdentity.h"
#include "platform/linux/workspace/DesktopEntryIndex.h"
#include "platform/linux/workspace/ProcFs.h"
#include "platform/linux/workspace/ProcWorkspace.h"
#include "platform/linux/workspace/ProcessTable.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

const QString proc = QStringLiteral("/proc");

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Median and mean of a run, in milliseconds.
void report(const char *what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double m : ms)
        sum += m;
    std::printf("  %-52s median %8.3f ms   mean %8.3f ms   (%zu runs)\n", what, ms[ms.size() / 2],
                sum / double(ms.size()), ms.size());
}

std::vector<double> time(int runs, const std::function<void()> &work)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return ms;
}

pid_t spawnSleep()
{
    pid_t pid = 0;
    char sleep[] = "sleep";
    char forever[] = "100000";
    char *argv[] = {sleep, forever, nullptr};
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    return posix_spawnp(&pid, "sleep", nullptr, &attr, argv, environ) == 0 ? pid : -1;
}

// Everything /proc tells of a process that identity may need: what a
// tick would cost if it looked at every process.
void readEverything(const DesktopEntryIndex &index)
{
    for (qint64 pid : ProcFs::pids(proc)) {
        const auto stat = ProcFs::stat(proc, pid);
        if (!stat)
            continue;
        ProcFs::realUid(proc, pid);
        const auto facts = AppIdentity::facts(proc, pid, stat->comm);
        AppIdentity::resolve(proc, pid, facts, index);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int crowd = 500;
    int seconds = 60;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--processes"))
            crowd = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--seconds"))
            seconds = args[i + 1].toInt();
    }

    std::vector<pid_t> sleepers;
    for (int i = 0; i < crowd; ++i) {
        const pid_t pid = spawnSleep();
        if (pid > 0)
            sleepers.push_back(pid);
    }
    const auto stopSleepers = [&] {
        for (pid_t pid : sleepers)
            ::kill(pid, SIGKILL);
        for (pid_t pid : sleepers)
            ::waitpid(pid, nullptr, 0);
    };

    const QStringList dataDirs = ProcWorkspaceOptions::standardDataDirs();
    QElapsedTimer indexTimer;
    indexTimer.start();
    const DesktopEntryIndex index = DesktopEntryIndex::scan(dataDirs);
    const double indexMs = double(indexTimer.nsecsElapsed()) / 1e6;

    std::printf("bench_workspace: %zu idle processes added, %zu processes in all, %lld desktop entries\n",
                sleepers.size(), ProcFs::pids(proc).size(), qlonglong(index.apps().size()));
    std::printf("  %-52s          %8.3f ms\n", "reading the desktop entries (once, and on change)", indexMs);

    report("listing /proc (readdir)", time(200, [] { ProcFs::pids(proc); }));
    report("reading every process (what a tick must not do)", time(20, [&] { readEverything(index); }));

    ProcessTable table(proc, ::getuid());
    report("priming the table (once, at start)", time(5, [&] { table.prime(index, 0); }));

    qint64 now = 0;
    report("tick, no process started", time(200, [&] { table.poll(index, now += 250); }));
    std::vector<double> withNew;
    int listed = 0;
    for (int i = 0; i < 100; ++i) {
        const pid_t pid = spawnSleep();
        QElapsedTimer timer;
        timer.start();
        table.poll(index, now += 250);
        withNew.push_back(double(timer.nsecsElapsed()) / 1e6);
        listed += table.lastPollListed() ? 1 : 0;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    report("tick, one process started since the last", withNew);
    std::printf("  (%d of those ticks listed /proc)\n", listed);
    report("late-exec round, those that may (every 2 s)", time(100, [&] { table.recheck(index, false); }));
    report("late-exec round, every process (every 30 s)", time(100, [&] { table.recheck(index, true); }));

    // Idle for a while: first an event loop with a bare timer of the same
    // period, what any 250 ms timer costs; then the real thing, with its
    // own timer, the X server when there is one, the data folders watched.
    const auto idle = [&](const char *what) {
        const double cpuBefore = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
        app.exec();
        const double cpu = cpuSeconds() - cpuBefore;
        const double elapsed = double(wall.elapsed()) / 1000.0;
        std::printf("  %-30s %.1f s: %.3f s of CPU, %.4f %% of one core\n", what, elapsed, cpu, 100.0 * cpu / elapsed);
    };
    {
        QTimer bare;
        bare.setInterval(ProcWorkspaceOptions().launchTickMs);
        QObject::connect(&bare, &QTimer::timeout, &app, [] {});
        bare.start();
        idle("event loop, bare 250 ms timer");
    }
    {
        ProcWorkspace workspace;
        idle(workspace.watchesActivation() ? "idle workspace, with X" : "idle workspace, no X server");
    }

    stopSleepers();
    return 0;
}
