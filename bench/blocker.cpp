// How fast a blocked app gets its warning on screen, and what Inkfence costs
// while it blocks. Watches the X server as a person would see it: the
// warning counts as shown when the panel's window ("{app} is blocked",
// override-redirect) is mapped.
//   launch      from the exec of the app to the panel mapped;
//   activation  an app already running, not known as an app until its
//               desktop entry appears (so nothing has warned it yet), is
//               raised with xdotool after a window of the bench's own
//               had the focus: from xdotool's exec, and from the
//               server's change of _NET_ACTIVE_WINDOW, to the panel mapped;
//   idle        Inkfence's resident memory and CPU, with extra idle
//               processes of the user, over a span with no launch.
// Figures are printed for people to read, never checked.
//   bench_blocker --inkfence PID --app PROGRAM --entry FILE [--runs N]
//                 [--processes N] [--idle-seconds S]
// Runs inside a desktop (bench/run-blocker.sh makes one), with Inkfence
// blocking the app that FILE, written here, describes.

#include "PanelWatch.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const std::string panelTitle = "Distraction is blocked";

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

void report(const char *what, std::vector<double> figures)
{
    if (figures.empty()) {
        std::printf("  %-56s no figures\n", what);
        return;
    }
    std::sort(figures.begin(), figures.end());
    const auto at = [&](double share) {
        return figures[std::min(figures.size() - 1, size_t(share * double(figures.size())))];
    };
    std::printf("  %-48s median %6.1f ms  p90 %6.1f  min %6.1f  worst %6.1f  (%zu runs)\n", what, at(0.5),
                at(0.9), figures.front(), figures.back(), figures.size());
}

pid_t spawn(const std::vector<std::string> &args)
{
    std::vector<char *> argv;
    for (const std::string &arg : args)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    return posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

// Waits for a child of ours to end, at most until the deadline.
bool reap(pid_t pid, Clock::time_point deadline)
{
    while (Clock::now() < deadline) {
        const pid_t done = waitpid(pid, nullptr, WNOHANG);
        if (done == pid || (done < 0 && errno == ECHILD))
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// /proc/PID/status's VmRSS, in KiB; -1 when it cannot be read.
long residentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

// Nanoseconds the process has run on a CPU (the first field of schedstat:
// finer than the clock ticks of stat).
std::optional<unsigned long long> cpuNs(pid_t pid)
{
    std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
    unsigned long long ns = 0;
    if (!(schedstat >> ns))
        return std::nullopt;
    return ns;
}

// The last process number handed out, from /proc/loadavg.
long lastPid()
{
    std::ifstream loadavg("/proc/loadavg");
    std::string field;
    std::string last;
    while (loadavg >> field)
        last = field;
    return std::strtol(last.c_str(), nullptr, 10);
}

struct Options {
    pid_t inkfence = 0;
    std::string app;
    std::string entry;
    int runs = 20;
    int processes = 500;
    int idleSeconds = 60;
};

// Time the desktop-entry watcher needs to read the folder again after a
// change (its quiet time is 500 ms), with room to spare.
constexpr auto reindexed = 1500ms;
// Past the table's looks at a young process (2 s).
constexpr auto pastYoung = 2500ms;
// The warning seconds of the configuration, the panel's two more, and room.
constexpr auto warningOver = 20s;

bool writeEntry(const Options &o)
{
    std::ofstream file(o.entry, std::ios::trunc);
    file << "[Desktop Entry]\nType=Application\nName=Distraction\nExec=" << o.app << " --window Distraction\n";
    return bool(file);
}

// After a run: the app gone (quit by Inkfence if it was warned, ended here
// if not) and the panel too. False when a warned app was not quit.
bool settle(PanelWatch &x, pid_t app, bool warned)
{
    const bool quit = warned && reap(app, Clock::now() + warningOver);
    if (!quit) {
        kill(app, SIGKILL);
        waitpid(app, nullptr, 0);
    }
    if (x.panelShowing())
        x.watch(Clock::now() + warningOver, [](const PanelWatch::Seen &s) { return bool(s.panelUnmapped); });
    std::this_thread::sleep_for(300ms);
    return quit || !warned;
}

void launches(PanelWatch &x, const Options &o)
{
    writeEntry(o);
    std::this_thread::sleep_for(reindexed);
    std::vector<double> shown;
    int notQuit = 0;
    // Each run starts when the last one's quit is over, and that quit keeps
    // step with Inkfence's ticks: a random wait of up to one tick spreads
    // the launches over the tick as a person's would be.
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> phase(0, 249);
    std::string missed;
    for (int run = 0; run < o.runs; ++run) {
        if (!x.waitQuiet(o.inkfence, Clock::now() + warningOver))
            std::fprintf(stderr, "a notice stayed on screen\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(phase(random)));
        const auto t0 = Clock::now();
        const pid_t app = spawn({o.app, "--window", "Distraction"});
        if (app < 0) {
            std::fprintf(stderr, "could not start %s\n", o.app.c_str());
            return;
        }
        const auto seen = x.watch(t0 + 10s, [](const PanelWatch::Seen &s) { return bool(s.panelMapped); });
        if (seen.panelMapped)
            shown.push_back(ms(*seen.panelMapped - t0));
        else
            missed += " " + std::to_string(run + 1);
        notQuit += settle(x, app, bool(seen.panelMapped)) ? 0 : 1;
    }
    std::printf("launch of a blocked app (%d of %d warned, %d not quit by Inkfence)\n", int(shown.size()), o.runs,
                notQuit);
    if (!missed.empty())
        std::printf("  not warned within 10 s: run%s\n", missed.c_str());
    report("exec of the app -> panel mapped", shown);
}

void activations(PanelWatch &x, const Options &o)
{
    std::vector<double> fromXdotool;
    std::vector<double> fromActive;
    int spoiled = 0;
    int notQuit = 0;
    const xcb_window_t elsewhere = x.makeElsewhere();
    for (int run = 0; run < o.runs; ++run) {
        std::remove(o.entry.c_str());
        std::this_thread::sleep_for(reindexed);
        const pid_t app = spawn({o.app, "--window", "Distraction"});
        const xcb_window_t window = app > 0 ? x.windowOf(app, Clock::now() + 10s) : XCB_NONE;
        if (window == XCB_NONE) {
            std::fprintf(stderr, "the app's window did not appear\n");
            x.destroy(elsewhere);
            if (app > 0) {
                kill(app, SIGKILL);
                waitpid(app, nullptr, 0);
            }
            return;
        }
        // Unknown while young; then known once its entry is read, without
        // a launch.
        const auto early = x.watch(Clock::now() + pastYoung, [](const PanelWatch::Seen &) { return false; });
        writeEntry(o);
        const auto beforeRaise = x.watch(Clock::now() + reindexed, [](const PanelWatch::Seen &) { return false; });
        // A warning may come of the entry itself (a sweep), late on a busy
        // machine: still showing at the raise, it would swallow the map.
        if (early.panelMapped || beforeRaise.panelMapped || x.noticeShowing(o.inkfence)) {
            ++spoiled;
            notQuit += settle(x, app, true) ? 0 : 1;
            continue;
        }
        const pid_t away = spawn({"timeout", "5", "xdotool", "windowactivate", "--sync", std::to_string(elsewhere)});
        if (away > 0)
            waitpid(away, nullptr, 0);
        x.watch(Clock::now() + 300ms, [](const PanelWatch::Seen &) { return false; });
        const auto t0 = Clock::now();
        const pid_t xdotool = spawn({"timeout", "5", "xdotool", "windowactivate", std::to_string(window)});
        const auto seen = x.watch(t0 + 10s, [](const PanelWatch::Seen &s) { return bool(s.panelMapped); });
        if (xdotool > 0)
            waitpid(xdotool, nullptr, 0);
        if (seen.panelMapped) {
            fromXdotool.push_back(ms(*seen.panelMapped - t0));
            if (seen.activeChanged && *seen.activeChanged <= *seen.panelMapped)
                fromActive.push_back(ms(*seen.panelMapped - *seen.activeChanged));
        }
        notQuit += settle(x, app, bool(seen.panelMapped)) ? 0 : 1;
    }
    x.destroy(elsewhere);
    std::remove(o.entry.c_str());
    std::printf("activation of a running blocked app (%d of %d warned, %d warned before the raise, %d not quit)\n",
                int(fromXdotool.size()), o.runs, spoiled, notQuit);
    report("exec of xdotool windowactivate -> panel mapped", fromXdotool);
    report("_NET_ACTIVE_WINDOW changed -> panel mapped", fromActive);
}

void idle(const Options &o)
{
    const long before = residentKiB(o.inkfence);
    std::vector<pid_t> crowd;
    for (int i = 0; i < o.processes; ++i) {
        const pid_t pid = spawn({"sleep", "100000"});
        if (pid > 0)
            crowd.push_back(pid);
    }
    // Every new number has been through a tick and its young looks.
    std::this_thread::sleep_for(5s);
    const long withCrowd = residentKiB(o.inkfence);

    const long pidBefore = lastPid();
    const auto cpuBefore = cpuNs(o.inkfence);
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(o.idleSeconds));
    const auto cpuAfter = cpuNs(o.inkfence);
    const double wallMs = ms(Clock::now() - t0);
    const long started = lastPid() - pidBefore;
    const long after = residentKiB(o.inkfence);

    for (pid_t pid : crowd)
        kill(pid, SIGKILL);
    for (pid_t pid : crowd)
        waitpid(pid, nullptr, 0);

    std::printf("blocking, idle, %zu extra idle processes of the user\n", crowd.size());
    std::printf("  resident memory: %.1f MiB before them, %.1f MiB with them, %.1f MiB after %d s\n",
                double(before) / 1024.0, double(withCrowd) / 1024.0, double(after) / 1024.0, o.idleSeconds);
    if (cpuBefore && cpuAfter) {
        const double cpuMs = double(*cpuAfter - *cpuBefore) / 1e6;
        std::printf("  CPU over %.1f s: %.1f ms, %.4f %% of one core\n", wallMs / 1000.0, cpuMs,
                    100.0 * cpuMs / wallMs);
    }
    std::printf("  (about %ld processes were started on this machine meanwhile)\n", started > 0 ? started : 0);
}

} // namespace

int main(int argc, char **argv)
{
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        const char *value = argv[i + 1];
        if (arg == "--inkfence")
            o.inkfence = pid_t(std::atoi(value));
        else if (arg == "--app")
            o.app = value;
        else if (arg == "--entry")
            o.entry = value;
        else if (arg == "--runs")
            o.runs = std::atoi(value);
        else if (arg == "--processes")
            o.processes = std::atoi(value);
        else if (arg == "--idle-seconds")
            o.idleSeconds = std::atoi(value);
    }
    if (o.inkfence <= 0 || o.app.empty() || o.entry.empty()) {
        std::fprintf(stderr, "usage: %s --inkfence PID --app PROGRAM --entry FILE [--runs N] [--processes N] "
                             "[--idle-seconds S]\n",
                     argv[0]);
        return 2;
    }
    PanelWatch x(panelTitle);
    if (!x.isValid()) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    std::printf("bench_blocker: Inkfence %d, %d runs each\n", int(o.inkfence), o.runs);
    launches(x, o);
    activations(x, o);
    idle(o);
    return 0;
}
