// A stand-in for a desktop app in the workspace tests. It runs until killed
// and tells the test what it is doing through a report file, one line per
// event:
//   ready <pid> <child pid or 0>     once everything below is set up
//   term <pid>                       a SIGTERM arrived and was survived
//   arg <argument>                   each argument it was started with
// Options:
//   --report FILE         where to write the lines above
//   --child               fork a child that lives as long as it is let
//   --survive-term        the parent takes SIGTERM and goes on
//   --child-survives-term the child does
//   --child-user UID      the child becomes that user (needs root)
//   --cgroup DIR          join that cgroup first (its children follow)
//   --window TITLE        map an X window with _NET_WM_PID and that title
//   --display NAME        the X display for it; $DISPLAY by default
//   --wm-pid N            the _NET_WM_PID it claims, as a sandbox's would
//   --no-wm-pid           no _NET_WM_PID at all, as a remote client's window

#include <xcb/xcb.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/types.h>
#include <unistd.h>

namespace {

const char *reportPath = nullptr;

void report(const std::string &line)
{
    if (!reportPath)
        return;
    const int fd = ::open(reportPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const std::string text = line + "\n";
    [[maybe_unused]] const ssize_t n = ::write(fd, text.data(), text.size());
    ::close(fd);
}

void onTerm(int)
{
    // Only async-signal-safe calls here.
    if (!reportPath)
        return;
    char line[64];
    const int length = std::snprintf(line, sizeof line, "term %d\n", int(::getpid()));
    const int fd = ::open(reportPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    [[maybe_unused]] const ssize_t n = ::write(fd, line, size_t(length));
    ::close(fd);
}

void surviveTerm()
{
    struct sigaction action {};
    action.sa_handler = onTerm;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
}

bool joinCgroup(const char *dir)
{
    const std::string procs = std::string(dir) + "/cgroup.procs";
    const int fd = ::open(procs.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const std::string pid = std::to_string(::getpid());
    const bool ok = ::write(fd, pid.data(), pid.size()) == ssize_t(pid.size());
    ::close(fd);
    return ok;
}

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name),
                                                           nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return a;
}

// The connection stays open for the life of the process: the window lives
// as long as it does. A negative wmPid claims no process.
bool openWindow(const char *title, const char *display, long wmPid)
{
    xcb_connection_t *c = xcb_connect(display, nullptr);
    if (xcb_connection_has_error(c))
        return false;
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t values[] = {screen->white_pixel};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 100, 100, 320, 200, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
    if (wmPid >= 0) {
        const uint32_t pid = uint32_t(wmPid);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        uint32_t(std::strlen(title)), title);
    const char wmClass[] = "inkfence-fixture-app\0InkfenceFixtureApp";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof wmClass,
                        wmClass);
    // A user time of 0 asks the window manager not to focus it on mapping:
    // the tests activate windows themselves, and only then.
    const uint32_t userTime = 0;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, "_NET_WM_USER_TIME"), XCB_ATOM_CARDINAL, 32, 1,
                        &userTime);
    xcb_map_window(c, window);
    xcb_flush(c);
    return !xcb_connection_has_error(c);
}

} // namespace

int main(int argc, char **argv)
{
    bool child = false;
    bool parentSurvives = false;
    bool childSurvives = false;
    long childUser = -1;
    const char *cgroup = nullptr;
    const char *window = nullptr;
    const char *display = nullptr;
    long wmPid = ::getpid();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--report" && hasValue)
            reportPath = argv[++i];
        else if (arg == "--child")
            child = true;
        else if (arg == "--survive-term")
            parentSurvives = true;
        else if (arg == "--child-survives-term")
            childSurvives = true;
        else if (arg == "--child-user" && hasValue)
            childUser = std::strtol(argv[++i], nullptr, 10);
        else if (arg == "--cgroup" && hasValue)
            cgroup = argv[++i];
        else if (arg == "--window" && hasValue)
            window = argv[++i];
        else if (arg == "--display" && hasValue)
            display = argv[++i];
        else if (arg == "--wm-pid" && hasValue)
            wmPid = std::strtol(argv[++i], nullptr, 10);
        else if (arg == "--no-wm-pid")
            wmPid = -1;
    }
    for (int i = 1; i < argc; ++i)
        report(std::string("arg ") + argv[i]);
    if (cgroup && !joinCgroup(cgroup))
        return 2;

    pid_t childPid = 0;
    if (child) {
        // The child says when it is set up, so that "ready" is true of it too.
        int ready[2];
        if (::pipe(ready) != 0)
            return 3;
        childPid = ::fork();
        if (childPid < 0)
            return 3;
        if (childPid == 0) {
            ::close(ready[0]);
            if (childUser >= 0 && ::setuid(uid_t(childUser)) != 0)
                _exit(4);
            if (childSurvives)
                surviveTerm();
            [[maybe_unused]] const ssize_t n = ::write(ready[1], "r", 1);
            ::close(ready[1]);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char byte = 0;
        ssize_t n = 0;
        do
            n = ::read(ready[0], &byte, 1);
        while (n < 0 && errno == EINTR);
        ::close(ready[0]);
        if (n != 1)
            return 4;
    }
    if (parentSurvives)
        surviveTerm();
    if (window && !openWindow(window, display, wmPid))
        return 5;
    report("ready " + std::to_string(::getpid()) + " " + std::to_string(childPid));
    for (;;)
        ::pause();
}
