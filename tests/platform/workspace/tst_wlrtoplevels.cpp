/*
 * Runs a headless sway and foot terminals as child processes and checks that giving a window the
 * focus makes ProcWorkspace announce the process behind it. One Sway is started in initTestCase()
 * and shared by the test methods. Its socket path goes to the terminals through their environment
 * and to the workspace through its options. Focus is then moved with sway commands, while a
 * QSignalSpy on Workspace::activated collects the announcements. Since compositor and terminals
 * are separate processes, their effects are polled for up to waitMs instead of being expected at
 * once.
 */
#include "platform/linux/workspace/ProcWorkspace.h"
#include "platform/linux/workspace/WlrToplevels.h"

#include "ProcFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString termId = u"org.inkfence.Term"_s;
constexpr int waitMs = 15000;
constexpr uint nobody = 65534;

// Reads the spy afresh on each call, so a polling check that calls it also sees signals that came
// in since its last try.
QList<RunningApp> announced(const QSignalSpy &spy)
{
    QList<RunningApp> apps;
    for (const QList<QVariant> &args : spy)
        apps << args.first().value<RunningApp>();
    return apps;
}

bool hasPid(const QList<RunningApp> &apps, qint64 pid)
{
    return std::any_of(apps.cbegin(), apps.cend(), [pid](const RunningApp &app) { return app.pid == pid; });
}

} // namespace

// A headless sway of the test's own. sway refuses to start as root, so as
// root it runs as nobody; its sockets stay open to root.
class Sway {
public:
    bool start()
    {
        if (!m_dir.isValid())
            return false;
        // Two runtime folders, because as root the first is handed to nobody for sway, while the
        // terminals run as the test's own user and keep the second.
        m_runtime = m_dir.filePath(u"sway"_s);
        m_clientRuntime = m_dir.filePath(u"client"_s);
        if (!QDir().mkpath(m_runtime) || !QDir().mkpath(m_clientRuntime))
            return false;
        // Mode 0700: the XDG rules want a runtime folder that only its owner can enter.
        const auto privateDir = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
        QFile::setPermissions(m_runtime, privateDir);
        QFile::setPermissions(m_clientRuntime, privateDir);
        const bool root = ::getuid() == 0;
        // nobody passes through the test's folder to its own.
        QFile::setPermissions(m_dir.path(), privateDir | QFileDevice::ExeOther);
        // Has to happen before sway starts, since sway creates its sockets in this folder. Only
        // root may give a folder away, hence the check.
        if (root && ::chown(QFile::encodeName(m_runtime).constData(), nobody, nobody) != 0)
            return false;
        const QString config = m_dir.filePath(u"config"_s);
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly) || file.write("output HEADLESS-1 resolution 800x600\n") <= 0)
            return false;
        file.close();

        // Built from nothing, not from the system environment, so that a display or sway socket of
        // the desktop the tests run on doesn't reach this sway.
        QProcessEnvironment env;
        env.insert(u"PATH"_s, qEnvironmentVariable("PATH"));
        env.insert(u"HOME"_s, m_dir.path());
        env.insert(u"XDG_RUNTIME_DIR"_s, m_runtime);
        env.insert(u"WLR_BACKENDS"_s, u"headless"_s);
        env.insert(u"WLR_LIBINPUT_NO_DEVICES"_s, u"1"_s);
        env.insert(u"WLR_RENDERER"_s, u"pixman"_s);
        m_sway.setProcessEnvironment(env);
        m_sway.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_sway.setStandardOutputFile(QProcess::nullDevice());
        QStringList command{u"sway"_s, u"-c"_s, config};
        // setpriv drops user, group and extra groups and then becomes sway by exec, so m_sway
        // still holds sway's own process and terminate() reaches it.
        if (root)
            command = QStringList{u"setpriv"_s, u"--reuid=65534"_s, u"--regid=65534"_s, u"--clear-groups"_s} + command;
        // takeFirst() removes the program name. The list is passed by reference, so start() sees
        // just the arguments that are left.
        m_sway.start(command.takeFirst(), command);
        if (!m_sway.waitForStarted())
            return false;
        // A started process has no sockets yet. Both are waited for: clients need the Wayland one,
        // command() the IPC one.
        return QTest::qWaitFor([this] { return !socket().isEmpty() && !ipcSocket().isEmpty(); }, waitMs);
    }
    ~Sway()
    {
        // sway gets five seconds to end by itself before it is killed. The last wait makes sure it
        // is gone before m_dir removes the folder it lives in.
        m_sway.terminate();
        if (!m_sway.waitForFinished(5000))
            m_sway.kill();
        m_sway.waitForFinished();
    }

    // Sockets are not regular files; QDir lists them under the System filter.
    QString socket() const { return entry(u"wayland-*"_s, QDir::System); }
    QString ipcSocket() const { return entry(u"sway-ipc.*.sock"_s, QDir::System); }

    // A client of this compositor, started as this user.
    QProcessEnvironment clientEnvironment() const
    {
        QProcessEnvironment env;
        env.insert(u"PATH"_s, qEnvironmentVariable("PATH"));
        env.insert(u"HOME"_s, m_dir.path());
        env.insert(u"XDG_RUNTIME_DIR"_s, m_clientRuntime);
        // This is a full path, which libwayland takes as it is. A bare name would be looked up in
        // XDG_RUNTIME_DIR, here the client's folder, where sway has no socket.
        env.insert(u"WAYLAND_DISPLAY"_s, socket());
        return env;
    }
    // Runs a sway command over its IPC socket.
    bool command(const QString &what) const
    {
        QProcess msg;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"SWAYSOCK"_s, ipcSocket());
        msg.setProcessEnvironment(env);
        msg.start(u"swaymsg"_s, {what});
        // swaymsg exits with an error when sway turns the command down, for instance because no
        // window matches the criteria, so false can also mean "not yet".
        return msg.waitForFinished(waitMs) && msg.exitStatus() == QProcess::NormalExit && msg.exitCode() == 0;
    }

private:
    // Gives the full path of the first match, or an empty string while there is none, which is
    // what start() polls on.
    QString entry(const QString &pattern, QDir::Filters filters) const
    {
        const QStringList found = QDir(m_runtime).entryList({pattern}, filters);
        for (const QString &name : found) {
            if (!name.endsWith(u".lock"_s))
                return m_runtime + u'/' + name;
        }
        return {};
    }

    QTemporaryDir m_dir;
    QString m_runtime;
    QString m_clientRuntime;
    QProcess m_sway;
};

// A terminal window (foot) with the app id it is given.
class Terminal {
public:
    Terminal(const Sway &sway, const QString &appId)
    {
        m_foot.setProcessEnvironment(sway.clientEnvironment());
        m_foot.setStandardOutputFile(QProcess::nullDevice());
        m_foot.setStandardErrorFile(QProcess::nullDevice());
        // foot runs sleep in place of a shell, which keeps the window open for up to 120 seconds.
        m_foot.start(u"foot"_s, {u"--app-id"_s, appId, u"sleep"_s, u"120"_s});
    }
    ~Terminal()
    {
        m_foot.kill();
        m_foot.waitForFinished();
    }
    bool started() { return m_foot.waitForStarted(); }
    qint64 pid() const { return m_foot.processId(); }

private:
    QProcess m_foot;
};

// Activations on a wlroots compositor: a real headless sway, real windows
// (foot), found by the app id the compositor reports.
class TestWlrToplevels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        qRegisterMetaType<RunningApp>();
        for (const QString &program : {u"sway"_s, u"swaymsg"_s, u"foot"_s})
            QVERIFY2(!QStandardPaths::findExecutable(program).isEmpty(), qPrintable(program + u" is missing"_s));
        QVERIFY(m_data.isValid());
        QVERIFY(writeDesktopEntry(m_data.path(), termId + u".desktop"_s,
                                  "[Desktop Entry]\nType=Application\nName=Term\nExec=foot\n"));
        QVERIFY(m_sway.start());
    }

    void withoutTheManagerItStaysIdle()
    {
        QTemporaryDir nothing;
        // The folder is empty, so there is no socket to connect to at this path.
        WlrToplevels none(nothing.filePath(u"wayland-0"_s).toUtf8());
        QVERIFY(!none.isConnected());
        WlrToplevels sway(m_sway.socket().toUtf8());
        QVERIFY(sway.isConnected());
    }

    void aWindowBroughtToTheFrontActivatesItsApp()
    {
        ProcWorkspaceOptions options = ProcWorkspaceOptions::system();
        options.dataDirs = {m_data.path()};
        options.watchWindows = false;
        options.watchShells = false;
        options.waylandDisplay = m_sway.socket().toUtf8();
        ProcWorkspace workspace(options);
        QSignalSpy activated(&workspace, &Workspace::activated);

        // sway gives a new window the focus.
        Terminal first(m_sway, termId);
        QVERIFY(first.started());
        QTRY_VERIFY_WITH_TIMEOUT(hasPid(announced(activated), first.pid()), waitMs);
        for (const RunningApp &app : announced(activated))
            QCOMPARE(app.id, termId);

        // Another window takes the focus, then the first gets it back.
        Terminal second(m_sway, u"org.inkfence.Unknown"_s);
        // No desktop entry was written for this window's app id; it is here to take the focus away
        // from the first.
        QVERIFY(second.started());
        // Repeated until it succeeds, because a started foot may not have its window up yet.
        QTRY_VERIFY_WITH_TIMEOUT(m_sway.command(u"[app_id=\"org.inkfence.Unknown\"] focus"_s), waitMs);
        // The spy already holds the first terminal's pid from the step above; without clearing it
        // the last check would pass at once.
        activated.clear();
        QVERIFY(m_sway.command(u"[app_id=\"%1\"] focus"_s.arg(termId)));
        QTRY_VERIFY_WITH_TIMEOUT(hasPid(announced(activated), first.pid()), waitMs);
    }

private:
    QTemporaryDir m_data;
    Sway m_sway;
};

QTEST_GUILESS_MAIN(TestWlrToplevels)
#include "tst_wlrtoplevels.moc"
