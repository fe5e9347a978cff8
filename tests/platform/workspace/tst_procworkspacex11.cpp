#include "platform/linux/workspace/ProcWorkspace.h"
#include "platform/linux/workspace/XcbActiveWindow.h"

#include "FixtureApp.h"
#include "ProcFixture.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The desktop entry is written under this name plus ".desktop", and the workspace must report the
// same string as the app's id.
const QString fixtureId = u"org.inkfence.FixtureApp"_s;
// Upper bound for the polling waits; they go on as soon as their condition holds, so only a
// failing test takes this long.
constexpr int waitMs = 10000;

// xdotool waits with --sync; timeout keeps a wait that never ends bounded.
QByteArray xdotool(const QStringList &args)
{
    QProcess process;
    process.start(u"timeout"_s, QStringList{u"10"_s, u"xdotool"_s} + args);
    // The 15 seconds outlast the 10 given to timeout, so a search that hangs is normally ended by
    // timeout, whose exit code is then not zero. Each failure comes back as an empty array, which
    // callers must check before using the window.
    if (!process.waitForFinished(15000) || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput().trimmed();
}

// What xdotool says is the app's window, found by its _NET_WM_PID.
QByteArray windowOf(qint64 pid)
{
    // xdotool prints one decimal window id per line and the first is taken. Splitting empty output
    // still gives one empty element, so a failure stays empty here.
    return xdotool({u"search"_s, u"--sync"_s, u"--pid"_s, QString::number(pid)}).split('\n').value(0);
}

// The same on another display, by the window's title.
QByteArray windowNamed(const QByteArray &display, const QString &title)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Only the child sees this display; the test process and the plain xdotool helper keep the
    // session's DISPLAY.
    environment.insert(u"DISPLAY"_s, QString::fromLatin1(display));
    process.setProcessEnvironment(environment);
    // xdotool takes the name as a pattern to search for, so titles used on one display must not
    // match inside each other: "Fixture Nameless" and "Fixture Named" part ways after "Fixture
    // Name".
    process.start(u"timeout"_s, {u"10"_s, u"xdotool"_s, u"search"_s, u"--sync"_s, u"--name"_s, title});
    if (!process.waitForFinished(15000) || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput().trimmed().split('\n').value(0);
}

// Asks the window manager to do the activation, so it works only on the session's display. On the
// private servers, where none runs, RootWindow::setActive takes its place.
bool activate(const QByteArray &window)
{
    QProcess process;
    process.start(u"timeout"_s, {u"10"_s, u"xdotool"_s, u"windowactivate"_s, u"--sync"_s, QString::fromLatin1(window)});
    return process.waitForFinished(15000) && process.exitCode() == 0;
}

// Gives nothing until the first signal, so it can be polled inside a wait. Tests dereference the
// result only after a wait has shown that a signal came.
std::optional<RunningApp> lastActivation(const QSignalSpy &spy)
{
    if (spy.isEmpty())
        return std::nullopt;
    return spy.last().value(0).value<RunningApp>();
}

// A connection of the test's own, to set the root window's active-window
// property as a window manager would.
class RootWindow {
public:
    // An empty display becomes a null name, which makes xcb_connect read DISPLAY.
    explicit RootWindow(const QByteArray &display = {})
        : m_connection(xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr))
    {
        // xcb_connect returns an object even when it fails, so the error state is asked for
        // instead of testing for null. Leaving here keeps both atoms at 0, and there is no screen
        // list to read on a failed connection.
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_active = atom("_NET_ACTIVE_WINDOW");
        m_clients = atom("_NET_CLIENT_LIST");
    }
    // A failed connection has to be released this way too. The server destroys a client's windows
    // when it disconnects, so a window from unmanagedWindow() lasts only as long as this object.
    ~RootWindow() { xcb_disconnect(m_connection); }

    bool isValid() const { return !xcb_connection_has_error(m_connection) && m_active && m_clients; }

    // XCB_WINDOW_NONE is stored as a property holding 0; the property is not deleted. xcb queues
    // requests, so without the flush the watcher might never see the change while the test waits
    // for it.
    void setActive(xcb_window_t window)
    {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_root, m_active, XCB_ATOM_WINDOW, 32, 1, &window);
        xcb_flush(m_connection);
    }
    // Replaces the whole list, so windows left out of a call stop being listed as managed.
    void setClients(const QList<xcb_window_t> &windows)
    {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_root, m_clients, XCB_ATOM_WINDOW, 32,
                            uint32_t(windows.size()), windows.constData());
        xcb_flush(m_connection);
    }

    // A window no window manager manages: override-redirect, never in
    // _NET_CLIENT_LIST.
    xcb_window_t unmanagedWindow()
    {
        // The id is made on the client's side and can be used at once: requests on one connection
        // are handled in order, so a later setActive() reaches the server after the window exists.
        const xcb_window_t window = xcb_generate_id(m_connection);
        const uint32_t values[] = {1};
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_root, 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(m_connection, window);
        xcb_flush(m_connection);
        return window;
    }

    // A window as a browser's would be, with a role, a type (none: no
    // property) and the window it is transient for, if any.
    xcb_window_t window(const QByteArray &role, const char *type = nullptr, xcb_window_t transientFor = 0)
    {
        const xcb_window_t window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_root, 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        if (!role.isEmpty())
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, atom("WM_WINDOW_ROLE"), XCB_ATOM_STRING, 8,
                                uint32_t(role.size()), role.constData());
        if (type) {
            const xcb_atom_t value = atom(type);
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_WINDOW_TYPE"),
                                XCB_ATOM_ATOM, 32, 1, &value);
        }
        if (transientFor)
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_TRANSIENT_FOR,
                                XCB_ATOM_WINDOW, 32, 1, &transientFor);
        xcb_flush(m_connection);
        return window;
    }

private:
    xcb_atom_t atom(const char *name)
    {
        // The 0 asks the server to create the atom if it is new, which matters on a bare Xvfb
        // where no window manager has named it yet. The call waits for the reply, which the caller
        // must free. Without a reply the atom is none, and isValid() turns false.
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return found;
    }

    xcb_connection_t *m_connection;
    xcb_window_t m_root = 0;
    xcb_atom_t m_active = 0;
    xcb_atom_t m_clients = 0;
};

// An X server of the test's own, to take away under the workspace.
class OwnXServer {
public:
    // `extraArgs` go to Xvfb, to leave out an extension for instance.
    explicit OwnXServer(const QStringList &extraArgs = {})
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        m_xvfb.setProgram(u"Xvfb"_s);
        m_xvfb.setArguments(QStringList{u"-displayfd"_s, QString::number(fds[1]), u"-nolisten"_s, u"tcp"_s,
                                        u"-screen"_s, u"0"_s, u"640x480x24"_s}
                            + extraArgs);
        // Xvfb inherits the write end under the number passed to -displayfd, as pipe() sets no
        // close-on-exec flag. The read end is of no use to it and is closed in the child.
        m_xvfb.setChildProcessModifier([fds] { ::close(fds[0]); });
        // The child must be started before the parent's write end is closed, or it would have
        // nothing to inherit. Once the parent's copy is closed, an Xvfb that exits early ends the
        // read below with 0 instead of leaving it blocked.
        m_xvfb.start();
        ::close(fds[1]);
        QByteArray number;
        char c = 0;
        while (m_xvfb.state() != QProcess::NotRunning && ::read(fds[0], &c, 1) == 1 && c != '\n')
            number.append(c);
        ::close(fds[0]);
        if (!number.isEmpty())
            m_display = ':' + number;
    }
    ~OwnXServer() { kill(); }

    QByteArray display() const { return m_display; }
    // Returns after the process has ended or the wait has run out. A test may call it before the
    // destructor does; the second call then finds nothing running.
    void kill()
    {
        m_xvfb.kill();
        m_xvfb.waitForFinished();
    }

private:
    QProcess m_xvfb;
    QByteArray m_display;
};

} // namespace

// Activations on a real X server: Xvfb and openbox from desktop-session.sh;
// windows of the fixture app, activated with xdotool.
class TestProcWorkspaceX11 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Without a display the tests could not tell a broken watcher from a missing server, so
        // the run stops here.
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under tests/e2e/desktop-session.sh");
        QVERIFY(m_data.isValid());
        QVERIFY(writeDesktopEntry(m_data.path(), fixtureId + u".desktop"_s, FixtureApp::desktopEntry(u"Fixture App"_s)));
    }

    void init()
    {
        // Each test gets a new workspace, so no activation carries over. The only data directory
        // is the temporary one, which keeps desktop entries installed on the machine out of the
        // lookup.
        ProcWorkspaceOptions options = ProcWorkspaceOptions::system();
        options.dataDirs = {m_data.path()};
        m_workspace = std::make_unique<ProcWorkspace>(options);
        QVERIFY(m_workspace->watchesActivation());
    }
    void cleanup() { m_workspace.reset(); }

    void anActivatedWindowNamesItsApp()
    {
        QSignalSpy activated(m_workspace.get(), &Workspace::activated);
        FixtureApp one(m_reports.filePath(u"one"_s));
        FixtureApp two(m_reports.filePath(u"two"_s));
        QVERIFY(one.start({u"--window"_s, u"Fixture One"_s, u"--child"_s}));
        QVERIFY(two.start({u"--window"_s, u"Fixture Two"_s}));
        QVERIFY(one.waitReady());
        QVERIFY(two.waitReady());
        const QByteArray first = windowOf(one.pid());
        const QByteArray second = windowOf(two.pid());
        QVERIFY(!first.isEmpty() && !second.isEmpty());

        // Going back to the first app at the end shows that an app is reported again, not just the
        // first time. Only the last signal is looked at, so activations caused by the windows
        // opening do no harm.
        for (const auto &[window, app] : {std::pair{first, &one}, {second, &two}, {first, &one}}) {
            QVERIFY(activate(window));
            // Until a signal arrives the default RunningApp stands in, so the comparison can be
            // repeated without dereferencing nothing.
            QTRY_COMPARE_WITH_TIMEOUT(lastActivation(activated).value_or(RunningApp()).pid, app->pid(), waitMs);
            const RunningApp running = *lastActivation(activated);
            QCOMPARE(running.id, fixtureId);
            QCOMPARE(running.name, u"Fixture App"_s);
            // A pid can be used again by a later process; the start time shows that the very same
            // process is meant.
            QCOMPARE(running.startTime, app->runningApp(fixtureId)->startTime);
        }
    }

    // The watcher alone, to know when each change has been read: the value
    // is read when the event is handled, so changes must be seen one by one.
    void noWindowAndUnmanagedWindowsAreIgnored()
    {
        RootWindow root;
        QVERIFY(root.isValid());
        FixtureApp app(m_reports.filePath(u"three"_s));
        QVERIFY(app.start({u"--window"_s, u"Fixture Three"_s}));
        QVERIFY(app.waitReady());
        const QByteArray window = windowOf(app.pid());
        QVERIFY(!window.isEmpty());

        XcbActiveWindow watcher;
        QVERIFY(watcher.isConnected());
        QSignalSpy activated(&watcher, &XcbActiveWindow::activated);
        root.setActive(window.toUInt());
        QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 1, waitMs);
        QCOMPARE(activated.last().value(0).toLongLong(), app.pid());

        // The list is built before the loop starts, so the unmanaged window already exists when
        // the empty value is tried.
        for (const xcb_window_t ignored : {xcb_window_t(XCB_WINDOW_NONE), root.unmanagedWindow()}) {
            // The target is taken before the write; taken after it, the change might already be
            // counted and the wait would never end. With 1 change read, it waits for 2 or more,
            // since the window manager may write the property as well.
            const int seen = watcher.changesRead() + 1;
            root.setActive(ignored);
            QTRY_VERIFY_WITH_TIMEOUT(watcher.changesRead() >= seen, waitMs);
            // Means something only after the wait above: the change has been read and still gave
            // no signal.
            QCOMPARE(activated.count(), 1);
        }
        // A managed window given back after them is an activation again.
        root.setActive(window.toUInt());
        QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 2, waitMs);
    }

    // A sandbox claims process numbers of its own namespace: the server's
    // word on the client process comes first.
    void theServerKnowsTheProcessBetterThanTheWindow()
    {
        FixtureApp app(m_reports.filePath(u"claims"_s));
        QVERIFY(app.start({u"--window"_s, u"Fixture Claims"_s, u"--wm-pid"_s, u"2"_s}));
        QVERIFY(app.waitReady());
        // The window claims pid 2, so a search by the app's real pid would not find it; its title
        // does.
        const QByteArray window = windowNamed(qgetenv("DISPLAY"), u"Fixture Claims"_s);
        QVERIFY(!window.isEmpty());
        QSignalSpy activated(m_workspace.get(), &Workspace::activated);
        QVERIFY(activate(window));
        QTRY_VERIFY_WITH_TIMEOUT(!activated.isEmpty(), waitMs);
        QCOMPARE(lastActivation(activated)->pid, app.pid());
        QCOMPARE(lastActivation(activated)->id, fixtureId);
    }

    // A server without the X-Resource extension: the window's _NET_WM_PID.
    // No window manager runs there, so the test keeps the root window's
    // properties as one would.
    void withoutXResourceTheWindowSaysWhoseItIs()
    {
        OwnXServer server({u"-extension"_s, u"X-Resource"_s});
        QVERIFY(!server.display().isEmpty());
        // Made after the server and so destroyed before it, as are the app and the watcher below:
        // they let go of the display while Xvfb still runs.
        RootWindow root(server.display());
        QVERIFY(root.isValid());
        FixtureApp app(m_reports.filePath(u"nores"_s));
        QVERIFY(app.start({u"--window"_s, u"Fixture NoRes"_s, u"--display"_s, QString::fromLatin1(server.display())}));
        QVERIFY(app.waitReady());
        const QByteArray window = windowNamed(server.display(), u"Fixture NoRes"_s);
        QVERIFY(!window.isEmpty());

        XcbActiveWindow watcher(server.display());
        QVERIFY(watcher.isConnected());
        QSignalSpy activated(&watcher, &XcbActiveWindow::activated);
        // Not managed yet: passed over.
        const int seen = watcher.changesRead() + 1;
        root.setActive(window.toUInt());
        QTRY_VERIFY_WITH_TIMEOUT(watcher.changesRead() >= seen, waitMs);
        QVERIFY(activated.isEmpty());
        // Away and back, each change read before the next: the value is read
        // when the change is handled.
        root.setClients({window.toUInt()});
        const int away = watcher.changesRead() + 1;
        root.setActive(XCB_WINDOW_NONE);
        QTRY_VERIFY_WITH_TIMEOUT(watcher.changesRead() >= away, waitMs);
        root.setActive(window.toUInt());
        QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 1, waitMs);
        // The server cannot name the client here, so this pid can only come from the window's own
        // property.
        QCOMPARE(activated.first().value(0).toLongLong(), app.pid());
    }

    // A window that names no process (a remote client's, or one that never
    // set the property) on a server that can't tell either: passed over, and
    // the next window is read as ever.
    void aWindowThatNamesNoProcessIsPassedOver_data()
    {
        QTest::addColumn<QStringList>("claim");
        // A missing property and one holding 0 are separate cases, and both must count as naming
        // no process.
        QTest::newRow("no _NET_WM_PID") << QStringList{u"--no-wm-pid"_s};
        QTest::newRow("_NET_WM_PID zero") << QStringList{u"--wm-pid"_s, u"0"_s};
    }
    void aWindowThatNamesNoProcessIsPassedOver()
    {
        QFETCH(QStringList, claim);
        OwnXServer server({u"-extension"_s, u"X-Resource"_s});
        QVERIFY(!server.display().isEmpty());
        RootWindow root(server.display());
        QVERIFY(root.isValid());
        const QString display = QString::fromLatin1(server.display());
        // The report directory is shared by the whole run, so the row's name goes into the file
        // names to keep the reports of the two rows apart.
        const QString row = QString::fromLatin1(QTest::currentDataTag());
        FixtureApp nameless(m_reports.filePath(u"nameless "_s + row));
        FixtureApp named(m_reports.filePath(u"named "_s + row));
        QVERIFY(nameless.start(QStringList{u"--window"_s, u"Fixture Nameless"_s, u"--display"_s, display} + claim));
        QVERIFY(named.start({u"--window"_s, u"Fixture Named"_s, u"--display"_s, display}));
        QVERIFY(nameless.waitReady());
        QVERIFY(named.waitReady());
        const QByteArray first = windowNamed(server.display(), u"Fixture Nameless"_s);
        const QByteArray second = windowNamed(server.display(), u"Fixture Named"_s);
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        // Both windows are listed as managed, so the first can be passed over only because it
        // names no process.
        root.setClients({first.toUInt(), second.toUInt()});

        XcbActiveWindow watcher(server.display());
        QVERIFY(watcher.isConnected());
        QSignalSpy activated(&watcher, &XcbActiveWindow::activated);
        const int seen = watcher.changesRead() + 1;
        root.setActive(first.toUInt());
        QTRY_VERIFY_WITH_TIMEOUT(watcher.changesRead() >= seen, waitMs);
        QVERIFY(activated.isEmpty());
        QVERIFY(watcher.isConnected());
        root.setActive(second.toUInt());
        QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 1, waitMs);
        QCOMPARE(activated.first().value(0).toLongLong(), named.pid());
    }

    // The main browser windows on the screen, by the process that made
    // them (here the test, which made them all): managed, normal, transient
    // for none, in the "browser" role. Without a client list, none can be
    // counted.
    void browserWindowsAreCountedByProcess()
    {
        OwnXServer server;
        QVERIFY(!server.display().isEmpty());
        RootWindow root(server.display());
        QVERIFY(root.isValid());
        XcbActiveWindow watcher(server.display());
        QVERIFY(watcher.isConnected());
        QCOMPARE(watcher.browserWindowsByPid(), std::nullopt);

        const xcb_window_t untyped = root.window("browser");
        const xcb_window_t normal = root.window("browser", "_NET_WM_WINDOW_TYPE_NORMAL");
        const QList<xcb_window_t> passedOver{
            root.window("browser", "_NET_WM_WINDOW_TYPE_DIALOG"),
            root.window("browser", nullptr, normal),
            root.window("pop-up"),
            root.window({}),
            root.window("browserx"),
        };
        root.window("browser"); // never listed: no window manager manages it
        root.setClients(QList<xcb_window_t>{untyped, normal} + passedOver);
        const QHash<qint64, int> expected{{qint64(getpid()), 2}};
        QTRY_COMPARE_WITH_TIMEOUT(watcher.browserWindowsByPid(), std::optional(expected), waitMs);
    }

    void anXServerThatGoesAwayLeavesLaunches()
    {
        auto server = std::make_unique<OwnXServer>();
        QVERIFY(!server->display().isEmpty());
        ProcWorkspaceOptions options = ProcWorkspaceOptions::system();
        options.dataDirs = {m_data.path()};
        options.display = server->display();
        ProcWorkspace workspace(options);
        QVERIFY(workspace.watchesActivation());

        // The server dies while the workspace is connected to it. The loss is noticed in the event
        // loop, hence the wait for watchesActivation() to turn false.
        server->kill();
        QTRY_VERIFY_WITH_TIMEOUT(!workspace.watchesActivation(), waitMs);

        // Set up before the app starts, so its launch cannot be missed. The launch is looked up by
        // pid, as other programs on the machine may start meanwhile.
        QSignalSpy launched(&workspace, &Workspace::launched);
        FixtureApp app(m_reports.filePath(u"after"_s));
        QVERIFY(app.start({}));
        QTRY_VERIFY_WITH_TIMEOUT(launchOf(launched, app.pid()), waitMs);
        QCOMPARE(launchOf(launched, app.pid())->id, fixtureId);
    }

    void withoutAnXServerOnlyLaunches()
    {
        ProcWorkspaceOptions options = ProcWorkspaceOptions::system();
        options.dataDirs = {m_data.path()};
        // A display number on which no server is expected: the connection fails from the start,
        // and the workspace must still be built and report launches.
        options.display = ":4095";
        ProcWorkspace workspace(options);
        QVERIFY(!workspace.watchesActivation());
        QSignalSpy launched(&workspace, &Workspace::launched);
        FixtureApp app(m_reports.filePath(u"noserver"_s));
        QVERIFY(app.start({}));
        QTRY_VERIFY_WITH_TIMEOUT(launchOf(launched, app.pid()), waitMs);
    }

private:
    QTemporaryDir m_data;
    QTemporaryDir m_reports;
    // Declared after the directories, so it would be destroyed before them; cleanup() normally
    // empties it earlier.
    std::unique_ptr<ProcWorkspace> m_workspace;
};

QTEST_GUILESS_MAIN(TestProcWorkspaceX11)
#include "tst_procworkspacex11.moc"
