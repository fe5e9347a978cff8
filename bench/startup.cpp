// Time from exec to the tray icon docked, and resident memory after start-up.
//   bench_startup INKFENCE_BINARY [RUNS]
// Runs inside a desktop with a tray (bench/run-startup.sh makes one). The
// icon counts as shown when the tray's panel window gets a new child.

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Launches a program again and again and times each launch by the events of a single X window,
// looked up once beforehand. The lookup goes depth first from the root and yields the first window
// whose WM_NAME is exactly "panel", or XCB_NONE. main then asks for that window's substructure
// events, and each run forks, waits for an event, reads the child's memory and ends it. The runs
// share one connection, so events left over from one run would count for the next.
xcb_window_t findPanel(xcb_connection_t *c, xcb_window_t window)
{
    xcb_get_property_reply_t *name = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 64), nullptr);
    // The length is compared first, so memcmp stays inside the value and a longer name such as
    // "panel2" does not match.
    const bool isPanel = name && xcb_get_property_value_length(name) == 5
        && std::memcmp(xcb_get_property_value(name), "panel", 5) == 0;
    free(name);
    if (isPanel)
        return window;
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    xcb_window_t found = XCB_NONE;
    if (tree) {
        xcb_window_t *children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && found == XCB_NONE; ++i)
            found = findPanel(c, children[i]);
        free(tree);
    }
    return found;
}

long residentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // Skips the six characters of the label; strtol passes the blanks and stops at the unit,
        // so "VmRSS:  51200 kB" gives 51200.
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s INKFENCE [RUNS]\n", argv[0]);
        return 2;
    }
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    // xcb_connect returns a connection object even when it fails, so the error is asked for rather
    // than a null pointer.
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_window_t panel = findPanel(c, root);
    if (panel == XCB_NONE) {
        std::fprintf(stderr, "no tray panel (trayer) found\n");
        return 1;
    }
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, panel, XCB_CW_EVENT_MASK, &mask);
    // Requests wait in xcb's buffer; the flush sends the event selection before the first launch.
    xcb_flush(c);

    std::vector<double> startMs;
    std::vector<long> rss;
    for (int run = 0; run < runs; ++run) {
        const auto t0 = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            execl(argv[1], argv[1], static_cast<char *>(nullptr));
            // Reached only when execl fails; _exit skips the exit handlers and stdio buffers
            // copied from the parent.
            _exit(127);
        }
        bool docked = false;
        while (!docked) {
            xcb_generic_event_t *e = xcb_wait_for_event(c);
            if (!e)
                break;
            // The top bit only marks events sent by another client, so it is masked off before
            // comparing types.
            const uint8_t type = e->response_type & 0x7f;
            docked = type == XCB_REPARENT_NOTIFY || type == XCB_CREATE_NOTIFY || type == XCB_MAP_NOTIFY;
            free(e);
        }
        // Taken before the settling sleep, which therefore stays out of the start time.
        const auto t1 = std::chrono::steady_clock::now();
        startMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        std::this_thread::sleep_for(std::chrono::seconds(2)); // let start-up settle
        rss.push_back(residentKiB(pid));
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        // Drain the icon's removal before the next run.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        while (xcb_generic_event_t *e = xcb_poll_for_event(c))
            free(e);
    }
    std::sort(startMs.begin(), startMs.end());
    std::sort(rss.begin(), rss.end());
    std::printf("runs: %d\n", runs);
    // With 5 runs this is index 2, the third smallest; with 4 it is the upper of the middle two.
    std::printf("exec to tray icon: median %.1f ms (min %.1f, max %.1f)\n", startMs[startMs.size() / 2], startMs.front(),
                startMs.back());
    std::printf("resident memory after start-up: median %.1f MiB (max %.1f)\n", rss[rss.size() / 2] / 1024.0,
                rss.back() / 1024.0);
    xcb_disconnect(c);
    return 0;
}
