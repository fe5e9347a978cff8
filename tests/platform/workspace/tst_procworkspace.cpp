#include "platform/linux/workspace/InstanceSignal.h"
#include "platform/linux/workspace/BoundedRead.h"
#include "platform/linux/workspace/ProcFs.h"
#include "platform/linux/workspace/ProcWorkspace.h"

#include "FixtureApp.h"
#include "ProcFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A child of `parent` that runs `exe` (exec done); 0 when there is none.
qint64 childRunning(qint64 parent, const QByteArray &exe)
{
    for (qint64 pid : ProcFs::pids(u"/proc"_s)) {
        const auto stat = ProcFs::stat(u"/proc"_s, pid);
        if (stat && stat->ppid == parent && ProcFs::exe(u"/proc"_s, pid) == exe)
            return pid;
    }
    return 0;
}

const QString fixtureId = u"org.inkfence.FixtureApp"_s;
constexpr int launchWaitMs = 10000;
constexpr uint nobody = 65534;

bool writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// The fixture app run from a FUSE file system whose daemon is then stopped:
// every look at its program's file (its owner, its content) hangs until
// the daemon goes on, as it does when this goes.
class StalledApp {
public:
    explicit StalledApp(const QString &report)
        : m_app(report)
    {
    }
    ~StalledApp()
    {
        if (m_app.pid() > 0)
            ::kill(pid_t(m_app.pid()), SIGKILL);
        if (m_fuse.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(m_fuse.processId()), SIGCONT);
        m_fuse.terminate();
        if (!m_fuse.waitForFinished(5000))
            QProcess::execute(u"umount"_s, {u"-l"_s, m_mount.path()});
    }

    // Fails the test when it can't be had.
    void start()
    {
        QVERIFY(m_mount.isValid());
        m_fuse.setProcessChannelMode(QProcess::ForwardedChannels);
        m_fuse.start(QStringLiteral(INKFENCE_HANGING_FUSE), {FixtureApp::program(), m_mount.path()});
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(program()), 5000);
        QVERIFY(m_app.start({}, program()));
        QVERIFY(m_app.waitReady());
        ::kill(pid_t(m_fuse.processId()), SIGSTOP);
    }

    QString mount() const { return m_mount.path(); }
    QString program() const { return m_mount.filePath(u"program"_s); }
    qint64 pid() const { return m_app.pid(); }

private:
    QTemporaryDir m_mount;
    QProcess m_fuse;
    FixtureApp m_app;
};

bool canMountFuse()
{
    return ::geteuid() == 0 && QFile::exists(u"/dev/fuse"_s);
}

} // namespace

// The workspace against real processes: the fixture app started detached,
// found by its desktop entry in a data folder of the test's own.
class TestProcWorkspace : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_data.isValid());
        QVERIFY(QFile::exists(FixtureApp::program()));
        QVERIFY(writeDesktopEntry(m_data.path(), fixtureId + u".desktop"_s, FixtureApp::desktopEntry(u"Fixture App"_s)));
    }

    // The options start from the system's and the data folders are then swapped for the test's
    // own, so that apps installed on the machine do not mix with the fixture's entry. This has to
    // happen before the workspace is built from them.
    void init()
    {
        m_reports = std::make_unique<QTemporaryDir>();
        ProcWorkspaceOptions options = ProcWorkspaceOptions::system();
        options.dataDirs = {m_data.path()};
        options.watchWindows = false;
        m_workspace = std::make_unique<ProcWorkspace>(options);
    }
    void cleanup() { m_workspace.reset(); }

    void aLaunchIsAnnouncedWithItsId()
    {
        QSignalSpy launched(m_workspace.get(), &Workspace::launched);
        FixtureApp app(report());
        QVERIFY(app.start({u"--child"_s}));
        QTRY_VERIFY_WITH_TIMEOUT(launchOf(launched, app.pid()), launchWaitMs);
        QVERIFY(app.waitReady());
        // launchOf() gives nothing until the pid has been announced, so its result is dereferenced
        // after the wait has passed.
        const RunningApp announced = *launchOf(launched, app.pid());
        QCOMPARE(announced.id, fixtureId);
        QCOMPARE(announced.name, u"Fixture App"_s);
        QCOMPARE(announced.startTime, app.runningApp(fixtureId)->startTime);

        // The child is part of the instance, never one of its own.
        const QList<RunningApp> running = m_workspace->runningApps();
        QVERIFY(running.contains(announced));
        for (const RunningApp &other : running)
            QVERIFY(other.pid != app.childPid());
        QVERIFY(!launchOf(launched, app.childPid()));
    }

    // With launches not watched, nothing is announced, yet the running apps
    // asked for are those running now; watched again, launches are told.
    void unwatchedLaunchesAreStillListed()
    {
        QSignalSpy launched(m_workspace.get(), &Workspace::launched);
        m_workspace->watchLaunches(false);
        FixtureApp quiet(report());
        QVERIFY(quiet.start({}));
        QVERIFY(quiet.waitReady());
        QTest::qWait(600);
        QVERIFY(!launchOf(launched, quiet.pid()));
        const QList<RunningApp> running = m_workspace->runningApps();
        QVERIFY(std::any_of(running.cbegin(), running.cend(), [&](const RunningApp &a) { return a.pid == quiet.pid(); }));

        m_workspace->watchLaunches(true);
        FixtureApp told(report());
        QVERIFY(told.start({}));
        QTRY_VERIFY_WITH_TIMEOUT(launchOf(launched, told.pid()), launchWaitMs);
    }

    // A watched program's launch is seen as its file is opened, with no tick
    // to find it (the next is an hour away): started directly, and by a
    // shell, known already by then, that runs it a moment later.
    void aWatchedProgramIsSeenAsItStartsWithoutATick()
    {
        ProcWorkspaceOptions options = ProcWorkspaceOptions::system();
        options.dataDirs = {m_data.path()};
        options.watchWindows = false;
        options.launchTickMs = 3600 * 1000;
        ProcWorkspace workspace(options);
        workspace.watchPrograms({{fixtureId, AppPrograms{}}});
        QSignalSpy launched(&workspace, &Workspace::launched);

        FixtureApp late(report());
        QVERIFY(late.startWrapped(u"/bin/sh"_s, {u"-c"_s, u"sleep 1; exec \"$0\" \"$@\""_s}));
        FixtureApp direct(report());
        QVERIFY(direct.start({}));
        QTRY_VERIFY_WITH_TIMEOUT(launchOf(launched, direct.pid()), launchWaitMs);
        QVERIFY(!launchOf(launched, late.pid())); // still the shell
        QTRY_VERIFY_WITH_TIMEOUT(launchOf(launched, late.pid()), launchWaitMs);
        QCOMPARE(launchOf(launched, late.pid())->id, fixtureId);
    }

    // A renamed copy opens no watched file, but its exec opens the dynamic
    // loader: seen with no tick too, through the loader alone.
    void aRenamedCopyIsSeenThroughTheLoaderWithoutATick_data()
    {
        QTest::addColumn<bool>("throughLoader");
        QTest::addColumn<bool>("busy");
        QTest::newRow("the loader watched") << true << false;
        QTest::newRow("no loader watched") << false << false;
        // A build's stream of execs must not put the look off for ever.
        QTest::newRow("the loader watched, amid a stream of execs") << true << true;
    }
    void aRenamedCopyIsSeenThroughTheLoaderWithoutATick()
    {
        QFETCH(bool, throughLoader);
        QFETCH(bool, busy);
        // The app's program is a file of this test's own: another test that
        // runs the fixture app meanwhile opens a watched file, and the look
        // that brings would find the copy without the loader. The copy is
        // made before anything is watched, so its reading brings no look.
        QTemporaryDir files;
        const QString original = files.filePath(u"fixture-app"_s);
        const QString renamed = files.filePath(u"notes"_s);
        QVERIFY(QFile::copy(FixtureApp::program(), original));
        QVERIFY(QFile::copy(original, renamed));
        QVERIFY(QDir().mkpath(files.filePath(u"data"_s)));
        QVERIFY(writeDesktopEntry(files.filePath(u"data"_s), fixtureId + u".desktop"_s,
                                  "[Desktop Entry]\nType=Application\nName=Fixture App\nExec=" + original.toUtf8() + '\n'));

        ProcWorkspaceOptions options = ProcWorkspaceOptions::system();
        QVERIFY2(!options.loaders.isEmpty(), "this build has no dynamic loader");
        options.dataDirs = {files.filePath(u"data"_s)};
        options.watchWindows = false;
        options.launchTickMs = 3600 * 1000;
        if (!throughLoader)
            options.loaders.clear();
        ProcWorkspace workspace(options);
        workspace.watchPrograms({{fixtureId, AppPrograms{}}});
        QSignalSpy launched(&workspace, &Workspace::launched);
        // Any look that reading the program brought goes first.
        QTest::qWait(2 * ProcWorkspace::soonMs[1]);
        QProcess execs;
        if (busy) {
            execs.start(u"/bin/sh"_s, {u"-c"_s, u"while :; do /bin/true; done"_s});
            QVERIFY(execs.waitForStarted());
        }
        FixtureApp copy(report());
        QVERIFY(copy.start({}, renamed));
        QVERIFY(copy.waitReady());
        if (throughLoader) {
            QTRY_VERIFY_WITH_TIMEOUT(launchOf(launched, copy.pid()), launchWaitMs);
            QCOMPARE(launchOf(launched, copy.pid())->id, fixtureId);
            execs.kill();
            execs.waitForFinished();
        } else {
            QTest::qWait(300);
            QVERIFY(!launchOf(launched, copy.pid()));
        }
    }

    void forceTerminateEndsTheAppAndItsChildren()
    {
        FixtureApp app(report());
        // Both processes outlive a SIGTERM, so their end shows a signal they cannot catch. The
        // child is checked by its own pid below, since hasEnded() speaks of the lead.
        QVERIFY(app.start({u"--child"_s, u"--survive-term"_s, u"--child-survives-term"_s}));
        QVERIFY(app.waitReady());
        const RunningApp running = *app.runningApp(fixtureId);
        QVERIFY(!m_workspace->hasEnded(running));
        QVERIFY(m_workspace->forceTerminate(running));
        QTRY_VERIFY_WITH_TIMEOUT(m_workspace->hasEnded(running), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(isGone(app.childPid()), 5000);
        // SIGKILL, not SIGTERM: nothing was asked politely.
        QVERIFY(!app.reported("term " + QByteArray::number(app.pid())));
    }

    void terminateAsksEveryProcess()
    {
        FixtureApp app(report());
        QVERIFY(app.start({u"--child"_s, u"--survive-term"_s, u"--child-survives-term"_s}));
        QVERIFY(app.waitReady());
        const RunningApp running = *app.runningApp(fixtureId);
        QVERIFY(m_workspace->terminate(running));
        QTRY_VERIFY_WITH_TIMEOUT(app.reported("term " + QByteArray::number(app.pid())), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(app.reported("term " + QByteArray::number(app.childPid())), 5000);
        // Both chose to go on.
        QVERIFY(!m_workspace->hasEnded(running));
        QVERIFY(!isGone(app.childPid()));

        // One that does not catch it ends.
        FixtureApp plain(report());
        QVERIFY(plain.start({u"--child"_s}));
        QVERIFY(plain.waitReady());
        const RunningApp polite = *plain.runningApp(fixtureId);
        QVERIFY(m_workspace->terminate(polite));
        QTRY_VERIFY_WITH_TIMEOUT(m_workspace->hasEnded(polite), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(isGone(plain.childPid()), 5000);
    }

    // A number that now names another process is never signalled.
    void aStaleAppIsRefused()
    {
        FixtureApp app(report());
        QVERIFY(app.start({u"--survive-term"_s}));
        QVERIFY(app.waitReady());
        RunningApp stale = *app.runningApp(fixtureId);
        // Same pid, start time off by one: for a process started at 5000 this asks about 4999.
        // That stands for a number reused since, as pid and start time together name a process.
        stale.startTime -= 1;
        QVERIFY(m_workspace->hasEnded(stale));
        QVERIFY(!m_workspace->forceTerminate(stale));
        QVERIFY(!m_workspace->terminate(stale));
        const RunningApp current = *app.runningApp(fixtureId);
        QVERIFY(!m_workspace->hasEnded(current));
        QVERIFY(!isGone(app.pid()));
        // The app outlives SIGTERM, so being alive does not show that none was sent. The missing
        // report line does.
        QVERIFY(!app.reported("term " + QByteArray::number(app.pid())));

        // Nor one that is gone.
        QVERIFY(m_workspace->forceTerminate(current));
        QTRY_VERIFY_WITH_TIMEOUT(m_workspace->hasEnded(current), 5000);
        QVERIFY(!m_workspace->forceTerminate(current));
    }

    void inkfenceAndItsChildrenAreNeverSignalled()
    {
        const auto self = ProcFs::stat(u"/proc"_s, ::getpid());
        QVERIFY(self);
        // The start time is the true one, so the refusal cannot come from a stale number, and
        // carrying the fixture's id must make no difference.
        const RunningApp me{fixtureId, QString(), ::getpid(), self->startTime};
        QVERIFY(!m_workspace->forceTerminate(me));
        QVERIFY(!m_workspace->terminate(me));

        // A child of this process, not detached.
        QProcess child;
        // QProcess leaves this process as the parent, unlike the fixture apps started detached in
        // the other tests, and that parentage is the point here.
        child.start(FixtureApp::program(), {u"--report"_s, report(), u"--survive-term"_s});
        QVERIFY(child.waitForStarted());
        // A failed QVERIFY returns from the test, so the child is ended by a guard. It takes
        // kill(), as the child outlives SIGTERM.
        auto stop = qScopeGuard([&] {
            child.kill();
            child.waitForFinished();
        });
        const auto stat = ProcFs::stat(u"/proc"_s, child.processId());
        QVERIFY(stat);
        const RunningApp mine{fixtureId, QString(), child.processId(), stat->startTime};
        QVERIFY(!m_workspace->forceTerminate(mine));
        QVERIFY(!m_workspace->terminate(mine));
        QCOMPARE(child.state(), QProcess::Running);
    }

    // A program of the session (the message bus as the system installs it)
    // is never signalled, whatever id it is given: neither as an instance's
    // lead nor under one. A link of the user's named like the shell is an
    // ordinary process.
    void theSessionIsNeverSignalled()
    {
        const QString bus = QFileInfo(QStandardPaths::findExecutable(u"dbus-daemon"_s)).canonicalFilePath();
        if (bus.isEmpty() || QFileInfo(bus).ownerId() != 0)
            QSKIP("no message bus installed by the system");
        QTemporaryDir sockets;
        QVERIFY(sockets.isValid());
        QProcess lead;
        lead.start(bus, {u"--session"_s, u"--nofork"_s, u"--address=unix:path="_s + sockets.filePath(u"one"_s)});
        QVERIFY(lead.waitForStarted());
        auto stopLead = qScopeGuard([&] {
            lead.kill();
            lead.waitForFinished();
        });
        const auto leadStat = ProcFs::stat(u"/proc"_s, lead.processId());
        QVERIFY(leadStat);
        const RunningApp asApp{fixtureId, QString(), lead.processId(), leadStat->startTime};
        QVERIFY(!m_workspace->forceTerminate(asApp));
        QVERIFY(!m_workspace->terminate(asApp));
        QVERIFY(!m_workspace->hasEnded(asApp));

        // An app whose child is the bus: the app goes, the bus stays.
        FixtureApp app(report());
        QVERIFY(app.startWrapped(u"/bin/sh"_s, {u"-c"_s, u"\"$0\" --session --nofork --address=unix:path=\"$1\" & shift; exec \"$@\""_s,
                                                bus, sockets.filePath(u"two"_s)}));
        QVERIFY(app.waitReady());
        qint64 child = 0;
        QTRY_VERIFY_WITH_TIMEOUT((child = childRunning(app.pid(), QFile::encodeName(bus))) > 0, 5000);
        auto stopChild = qScopeGuard([&] { ::kill(pid_t(child), SIGKILL); });
        const RunningApp running = *app.runningApp(fixtureId);
        QVERIFY(m_workspace->forceTerminate(running));
        QTRY_VERIFY_WITH_TIMEOUT(m_workspace->hasEnded(running), 5000);
        QVERIFY(!isGone(child));

        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        const QString shell = bin.filePath(u"gnome-shell"_s);
        QVERIFY(QFile::link(FixtureApp::program(), shell));
        FixtureApp named(report());
        QVERIFY(named.start({}, shell));
        QVERIFY(named.waitReady());
        const RunningApp linked = *named.runningApp(fixtureId);
        QVERIFY(m_workspace->forceTerminate(linked));
        QTRY_VERIFY_WITH_TIMEOUT(m_workspace->hasEnded(linked), 5000);
    }

    // An editor started from a blocked app is an app of its own: neither
    // the kill nor the polite request of the blocked one reaches it.
    void anotherAppStartedFromAnAppIsLeftAlone_data()
    {
        QTest::addColumn<bool>("kill");
        QTest::newRow("SIGKILL") << true;
        QTest::newRow("SIGTERM") << false;
    }
    void anotherAppStartedFromAnAppIsLeftAlone()
    {
        QFETCH(bool, kill);
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        const QString editor = bin.filePath(u"inkfence-test-editor"_s);
        QVERIFY(QFile::copy(FixtureApp::program(), editor));
        QVERIFY(writeDesktopEntry(m_data.path(), u"org.inkfence.Editor.desktop"_s,
                                  "[Desktop Entry]\nType=Application\nName=Editor\nExec=" + QFile::encodeName(editor)
                                      + '\n'));
        ProcWorkspaceOptions options = ProcWorkspaceOptions::system();
        options.dataDirs = {m_data.path()};
        options.watchWindows = false;
        ProcWorkspace workspace(options);

        FixtureApp app(report());
        const QString editorReport = report();
        QVERIFY(app.startWrapped(u"/bin/sh"_s, {u"-c"_s, u"\"$0\" --report \"$1\" --child & shift; exec \"$@\""_s,
                                                editor, editorReport}));
        QVERIFY(app.waitReady());
        FixtureApp started(editorReport);
        QVERIFY(started.waitReady());
        auto stopEditor = qScopeGuard([&] { ::kill(pid_t(started.pid()), SIGKILL); });
        const auto editorStat = ProcFs::stat(u"/proc"_s, started.pid());
        QVERIFY(editorStat);
        QCOMPARE(editorStat->ppid, app.pid());

        const RunningApp running = *app.runningApp(fixtureId);
        QVERIFY(kill ? workspace.forceTerminate(running) : workspace.terminate(running));
        QTRY_VERIFY_WITH_TIMEOUT(workspace.hasEnded(running), 5000);
        QTest::qWait(200);
        QVERIFY(!isGone(started.pid()));
        QVERIFY(!isGone(started.childPid()));
        QVERIFY(!started.reported("term " + QByteArray::number(started.pid())));
    }

    // A program on a FUSE file system whose daemon was stopped: reading it
    // (its owner, its content) never ends. The workspace reads every process
    // as it starts and as it is told which programs to know, and must come
    // back all the same, and go on seeing launches.
    void aProgramOnAStalledFileSystemStallsNothing()
    {
        if (!canMountFuse())
            QSKIP("mounting a FUSE file system of the test's own needs root and /dev/fuse");
        StalledApp stalled(report());
        stalled.start();
        if (QTest::currentTestFailed())
            return;

        QElapsedTimer took;
        took.start();
        ProcWorkspaceOptions options = ProcWorkspaceOptions::system();
        options.dataDirs = {m_data.path()};
        options.watchWindows = false;
        ProcWorkspace workspace(options);
        // Known by content: every process's program is read.
        workspace.watchPrograms({{fixtureId, AppPrograms{}}});
        QSignalSpy launched(&workspace, &Workspace::launched);
        FixtureApp later(report());
        QVERIFY(later.start({}));
        QTRY_VERIFY_WITH_TIMEOUT(launchOf(launched, later.pid()), launchWaitMs);
        QVERIFY2(took.elapsed() < 30000, qPrintable(QString::number(took.elapsed())));
        QVERIFY(BoundedRead::stuckThreads() > 0); // it did meet the stalled file
    }

    // Looks at a process's program that hang, again and again, as a user
    // can bring about at will (a stopped sshfs daemon's file as the
    // program): each stalls later reads of what it read alone, and other
    // processes are still read and known, a renamed copy by its content.
    void hangingReadsOfOneProcessLeaveOthersKnown()
    {
        if (!canMountFuse())
            QSKIP("mounting a FUSE file system of the test's own needs root and /dev/fuse");
        StalledApp stalled(report());
        stalled.start();
        if (QTest::currentTestFailed())
            return;

        // The program reached through the process and by its path, spelled
        // more ways than a handful of stuck threads would allow.
        QByteArrayList spellings = {"/proc/" + QByteArray::number(stalled.pid()) + "/exe"};
        for (int dots = 0; dots < 8; ++dots)
            spellings << QFile::encodeName(stalled.mount()) + QByteArray("/.").repeated(dots) + "/program";
        constexpr int hangMs = 50;
        // Each looked at again and again: more looks than there are threads.
        for (int looks = 0; looks <= BoundedRead::maxStuckThreads;) {
            for (const QByteArray &path : std::as_const(spellings)) {
                const auto found = BoundedRead::run<bool>(path, [path] {
                    struct stat info {};
                    return ::stat(path.constData(), &info) == 0;
                }, hangMs);
                QVERIFY2(!found, path.constData());
                ++looks;
            }
        }
        QVERIFY(BoundedRead::stuckThreads() >= spellings.size()); // each did hang
        // What hangs is let be at once.
        QElapsedTimer took;
        took.start();
        QVERIFY(!ProcFs::exeOwner(u"/proc"_s, stalled.pid()));
        QVERIFY2(took.elapsed() < BoundedRead::defaultTimeoutMs / 2, qPrintable(QString::number(took.elapsed())));

        QTemporaryDir files;
        const QString renamed = files.filePath(u"notes"_s);
        QVERIFY(QFile::copy(FixtureApp::program(), renamed));
        ProcWorkspaceOptions options = ProcWorkspaceOptions::system();
        options.dataDirs = {m_data.path()};
        options.watchWindows = false;
        ProcWorkspace workspace(options);
        workspace.watchPrograms({{fixtureId, AppPrograms{}}});
        QSignalSpy launched(&workspace, &Workspace::launched);
        FixtureApp copy(report());
        QVERIFY(copy.start({}, renamed));
        QVERIFY(copy.waitReady());
        QCOMPARE(ProcFs::exeOwner(u"/proc"_s, copy.pid()), std::optional<uint>(::geteuid()));
        QTRY_VERIFY_WITH_TIMEOUT(launchOf(launched, copy.pid()), launchWaitMs);
        QCOMPARE(launchOf(launched, copy.pid())->id, fixtureId);
    }

    void otherUsersProcessesAreLeftAlone()
    {
        if (::getuid() != 0)
            QSKIP("starting processes of another user needs root");
        // The child of this app becomes another user.
        FixtureApp app(report());
        QVERIFY(app.start({u"--child"_s, u"--child-user"_s, QString::number(nobody)}));
        QVERIFY(app.waitReady());
        QCOMPARE(ProcFs::realUid(u"/proc"_s, app.childPid()), std::optional<uint>(nobody));
        const RunningApp running = *app.runningApp(fixtureId);
        QVERIFY(m_workspace->forceTerminate(running));
        QTRY_VERIFY_WITH_TIMEOUT(m_workspace->hasEnded(running), 5000);
        // Root may signal a process of another user, so the kernel would not have stopped this.
        // The child lives because the workspace left it out.
        QVERIFY(!isGone(app.childPid()));

        // An app of another user is neither announced nor ended. It is
        // started and ready before one of ours: a tick that sees ours has
        // seen it too.
        QSignalSpy launched(m_workspace.get(), &Workspace::launched);
        QTemporaryDir foreignReports;
        // A QTemporaryDir is open to its owner alone, and the other user has to write the report
        // in it. The mode becomes 0707; setpriv below changes the group and drops the extra
        // groups, so the last digit is the one that counts.
        QVERIFY(QFile::setPermissions(foreignReports.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                 | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                                 | QFileDevice::WriteOther | QFileDevice::ExeOther));
        FixtureApp foreign(foreignReports.filePath(u"report"_s));
        QVERIFY(foreign.startWrapped(u"setpriv"_s, {u"--reuid=%1"_s.arg(nobody), u"--regid=%1"_s.arg(nobody),
                                                    u"--clear-groups"_s}));
        QVERIFY(foreign.waitReady());
        FixtureApp ours(report());
        QVERIFY(ours.start({}));
        QTRY_VERIFY_WITH_TIMEOUT(launchOf(launched, ours.pid()), launchWaitMs);
        QVERIFY(!launchOf(launched, foreign.pid()));
        const RunningApp theirs = *foreign.runningApp(fixtureId);
        QVERIFY(!m_workspace->runningApps().contains(theirs));
        QVERIFY(!m_workspace->forceTerminate(theirs));
        QVERIFY(!m_workspace->hasEnded(theirs));
    }

    // Where the cgroup tree may be written (root), the fixture app runs in
    // an app scope of its own, as a desktop launcher would put it.
    void anAppScopeIsKilledWhole()
    {
        const QString root = InstanceSignal::cgroupRoot();
        const QString parent = root + u"/inkfence-test-%1"_s.arg(::getpid());
        if (root.isEmpty() || !QDir().mkdir(parent))
            QSKIP("no writable unified cgroup hierarchy");
        // Guards run in reverse order, so the scope, whose guard is declared later, is removed
        // first. rmdir() fails on a parent that still holds it.
        auto removeParent = qScopeGuard([&] { QDir().rmdir(parent); });
        const QString scope = parent + u"/app-gnome-org.inkfence.FixtureApp-%1.scope"_s.arg(::getpid());
        QVERIFY(QDir().mkdir(scope));
        // Whatever a failed check left there ends; a cgroup can be removed
        // once its processes have exited.
        auto removeScope = qScopeGuard([&] {
            writeText(scope + u"/cgroup.kill"_s, "1");
            QTRY_VERIFY_WITH_TIMEOUT(QDir().rmdir(scope) || !QFileInfo::exists(scope), 15000);
        });

        // Named by its scope, whatever its program: a copy under another name.
        const QString renamed = m_reports->filePath(u"some-binary"_s);
        // A copy has its own path in /proc, where a link would resolve to the program the entry
        // names. So a match by program fails and the scope's name has to give the id.
        QVERIFY(QFile::copy(FixtureApp::program(), renamed));
        QVERIFY(QFile::setPermissions(renamed, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        QSignalSpy launched(m_workspace.get(), &Workspace::launched);
        FixtureApp app(report());
        QVERIFY(app.start({u"--cgroup"_s, scope, u"--child"_s, u"--survive-term"_s}, renamed));
        QVERIFY(app.waitReady());
        QTRY_VERIFY_WITH_TIMEOUT(launchOf(launched, app.pid()), launchWaitMs);
        QCOMPARE(launchOf(launched, app.pid())->id, fixtureId);

        const RunningApp running = *app.runningApp(fixtureId);
        QVERIFY(m_workspace->forceTerminate(running));
        // Tells how the latest forceTerminate() went about it, so it is read before the next one.
        QVERIFY(m_workspace->lastKillByCgroup());
        QTRY_VERIFY_WITH_TIMEOUT(m_workspace->hasEnded(running), 5000);
        // With both gone the scope is empty and can be used again; a leftover would spoil the
        // second half.
        QTRY_VERIFY_WITH_TIMEOUT(isGone(app.childPid()), 5000);

        // A process that is not the app's in the same scope: the scope is
        // not the app's alone, so it is not killed whole.
        FixtureApp again(report());
        QVERIFY(again.start({u"--cgroup"_s, scope, u"--child"_s}, renamed));
        QVERIFY(again.waitReady());
        FixtureApp stranger(report());
        // Started on its own and not under the app before it, though the scope's name is the same
        // for both. Killing by cgroup would take it along, so the app's processes have to be ended
        // another way.
        QVERIFY(stranger.start({u"--cgroup"_s, scope}, renamed));
        QVERIFY(stranger.waitReady());
        const RunningApp second = *again.runningApp(fixtureId);
        QVERIFY(m_workspace->forceTerminate(second));
        QVERIFY(!m_workspace->lastKillByCgroup());
        QTRY_VERIFY_WITH_TIMEOUT(m_workspace->hasEnded(second), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(isGone(again.childPid()), 5000);
        QVERIFY(!isGone(stranger.pid()));
        ::kill(pid_t(stranger.pid()), SIGKILL);
        QTRY_VERIFY_WITH_TIMEOUT(isGone(stranger.pid()), 5000);
    }

    void openStartsTheEntrysCommand()
    {
        const QString reportPath = report();
        const QString id = u"org.inkfence.Opened"_s;
        // The entry is written after the workspace was built, so it has to be noticed first; hence
        // the wait for desktopApp() below. %U stands at the end, where the two addresses become
        // two arguments.
        QVERIFY(writeDesktopEntry(m_data.path(), id + u".desktop"_s,
                                  FixtureApp::desktopEntry(u"Opened"_s, u"--report "_s + reportPath + u" %U"_s)));
        auto removeEntry = qScopeGuard([&] { QFile::remove(m_data.filePath(u"applications/"_s + id + u".desktop"_s)); });
        QTRY_VERIFY_WITH_TIMEOUT(m_workspace->desktopApp(id), 10000);

        QSignalSpy launched(m_workspace.get(), &Workspace::launched);
        QVERIFY(m_workspace->open(id, {u"https://a.example/x?y=1"_s, u"file:///tmp/a%20b"_s}));
        FixtureApp app(reportPath);
        QVERIFY(app.waitReady());
        QVERIFY(app.reported("arg https://a.example/x?y=1"));
        // Still a file address with its %20: %U passes addresses on as they are, where %F would
        // give the path /tmp/a b.
        QVERIFY(app.reported("arg file:///tmp/a%20b"));
        QTRY_VERIFY_WITH_TIMEOUT(launchOf(launched, app.pid()), launchWaitMs);
        QVERIFY(!m_workspace->open(u"org.inkfence.NotInstalled"_s));
    }

    void installedAppsFollowTheDataFolder()
    {
        QSignalSpy changed(m_workspace.get(), &ProcWorkspace::appsChanged);
        const QString file = m_data.filePath(u"applications/org.inkfence.Later.desktop"_s);
        auto remove = qScopeGuard([&] { QFile::remove(file); });
        QVERIFY(writeText(file, "[Desktop Entry]\nType=Application\nName=Later\nExec=later\nIcon=later\n"));
        // The event loop does not run between the two writes, so the signal waited for comes after
        // both are on disk.
        QVERIFY(writeText(m_data.filePath(u"applications/org.inkfence.Quiet.desktop"_s),
                          "[Desktop Entry]\nType=Application\nName=Quiet\nExec=quiet\nNoDisplay=true\n"));
        auto removeQuiet = qScopeGuard([&] { QFile::remove(m_data.filePath(u"applications/org.inkfence.Quiet.desktop"_s)); });
        QTRY_VERIFY_WITH_TIMEOUT(!changed.isEmpty(), 10000);
        const QList<DesktopApp> apps = m_workspace->installedApps();
        QVERIFY(apps.contains((DesktopApp{u"org.inkfence.Later"_s, u"Later"_s, u"later"_s, u"later"_s})));
        // Installed, but not among the apps to choose.
        QVERIFY(m_workspace->desktopApp(u"org.inkfence.Quiet"_s));
        for (const DesktopApp &app : apps)
            QVERIFY(app.id != u"org.inkfence.Quiet"_s);
    }

private:
    // Numbers from 1 and is not reset by init(), so two apps in one test do not write to the same
    // file.
    QString report() { return m_reports->filePath(u"report-%1"_s.arg(++m_reportCount)); }

    QTemporaryDir m_data;
    std::unique_ptr<QTemporaryDir> m_reports;
    std::unique_ptr<ProcWorkspace> m_workspace;
    int m_reportCount = 0;
};

QTEST_GUILESS_MAIN(TestProcWorkspace)
#include "tst_procworkspace.moc"
