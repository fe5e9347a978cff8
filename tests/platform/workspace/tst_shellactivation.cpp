#include "platform/linux/workspace/KWinActiveWindow.h"
#include "platform/linux/workspace/ProcWorkspace.h"

#include "FixtureApp.h"
#include "ProcFixture.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString fixtureId = u"org.inkfence.FixtureApp"_s;
constexpr int busWaitMs = 10000;

// A connection of the test's own to the session bus, as another process
// would have.
QDBusConnection peer(const QString &name)
{
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
}

// Waits for a call's answer; true when it was no error.
bool answered(QDBusPendingCall call, QDBusError *error = nullptr)
{
    if (!QTest::qWaitFor([&call] { return call.isFinished(); }, busWaitMs))
        return false;
    if (error)
        *error = call.error();
    return !call.isError();
}

} // namespace

// KWin as far as Inkfence uses it: the scripting object of org.kde.KWin on a
// connection of its own, keeping the scripts it is given. What a loaded
// script's handler does when a window is activated, it does on request,
// calling whatever the script's callDBus names.
class FakeKWin : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.kwin.Scripting")
public:
    explicit FakeKWin(const QString &connection)
        : m_bus(peer(connection))
    {
        m_bus.registerObject(u"/Scripting"_s, this, QDBusConnection::ExportAllSlots);
    }
    ~FakeKWin() override { QDBusConnection::disconnectFromBus(m_bus.name()); }

    bool own() { return m_bus.registerService(u"org.kde.KWin"_s); }
    bool leave() { return m_bus.unregisterService(u"org.kde.KWin"_s); }

    // The window of this process (as text, as the script sends it) became
    // active.
    QDBusPendingCall activate(const QString &pid, const QString &desktopFile) const
    {
        QFile file(scripts.value(plugins.value(0)));
        if (!file.open(QIODevice::ReadOnly))
            return QDBusPendingCall::fromError(QDBusError(QDBusError::Failed, u"no script"_s));
        static const QRegularExpression call(uR"re(callDBus\("([^"]*)", "([^"]*)", "([^"]*)", "([^"]*)", )re"_s);
        const auto match = call.match(QString::fromUtf8(file.readAll()));
        if (!match.hasMatch())
            return QDBusPendingCall::fromError(QDBusError(QDBusError::Failed, u"no callDBus"_s));
        QDBusMessage message = QDBusMessage::createMethodCall(match.captured(1), match.captured(2), match.captured(3),
                                                              match.captured(4));
        message << pid << desktopFile;
        return m_bus.asyncCall(message);
    }

    QMap<QString, QString> scripts; // plugin name → file
    QStringList plugins;            // loaded, in order
    int started = 0;

public Q_SLOTS:
    int loadScript(const QString &path, const QString &plugin)
    {
        if (scripts.contains(plugin))
            return -1; // as KWin: a name loaded is not loaded twice
        scripts.insert(plugin, path);
        plugins << plugin;
        return int(plugins.size());
    }
    bool unloadScript(const QString &plugin) { return scripts.remove(plugin) > 0; }
    void start() { ++started; }

private:
    QDBusConnection m_bus;
};

// Activations from the desktop's shell over a private session bus
// (with-private-bus.sh): KWin's script calling back, GNOME Shell's signal.
// Only the owner of the shell's name is heard.
class TestShellActivation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        qRegisterMetaType<RunningApp>();
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under with-private-bus.sh");
        QVERIFY(m_data.isValid());
        QVERIFY(m_reports.isValid());
        QVERIFY(writeDesktopEntry(m_data.path(), fixtureId + u".desktop"_s, FixtureApp::desktopEntry(u"Fixture App"_s)));
    }

    void kwinCallsBack_data()
    {
        QTest::addColumn<QString>("process");
        QTest::addColumn<QString>("desktopFile");
        QTest::newRow("the app's own window") << u"lead"_s << QString();
        QTest::newRow("a window of its child") << u"child"_s << fixtureId;
        QTest::newRow("no process, a desktop file") << u"none"_s << fixtureId;
        QTest::newRow("a process no rule knows, a desktop file") << u"unknown"_s << fixtureId;
    }
    void kwinCallsBack()
    {
        QFETCH(QString, process);
        QFETCH(QString, desktopFile);
        FakeKWin kwin(u"kwin"_s);
        QVERIFY(kwin.own());
        const auto workspace = makeWorkspace();
        QTRY_COMPARE_WITH_TIMEOUT(kwin.started, 1, busWaitMs);
        QCOMPARE(kwin.plugins, QStringList{QString::fromLatin1(KWinActiveWindow::pluginName)});
        QVERIFY(kwin.scripts.first().startsWith(m_scripts.path() + u'/'));

        FixtureApp app(report());
        QVERIFY(app.start({u"--child"_s}));
        QVERIFY(app.waitReady());
        RunningApp expected = *app.runningApp(fixtureId);
        expected.name = u"Fixture App"_s;
        QString pid = u"0"_s;
        if (process == "lead"_L1)
            pid = QString::number(app.pid());
        if (process == "child"_L1)
            pid = QString::number(app.childPid());
        if (process == "unknown"_L1)
            pid = QString::number(::getppid()); // the bus's runner: no app

        QSignalSpy activated(workspace.get(), &Workspace::activated);
        QVERIFY(answered(kwin.activate(pid, desktopFile)));
        // By its desktop file, every instance of the app counts: fixture
        // apps of other tests too.
        const auto announced = [&activated] {
            QList<RunningApp> apps;
            for (const QList<QVariant> &args : activated)
                apps << args.first().value<RunningApp>();
            return apps;
        };
        QTRY_VERIFY_WITH_TIMEOUT(announced().contains(expected), busWaitMs);
    }

    // Anyone on the bus can call the object; only KWin is listened to, and
    // KWin started anew gets the script again.
    void onlyTheRunningKWinIsHeard()
    {
        const auto workspace = makeWorkspace();
        FakeKWin first(u"kwin-1"_s);
        QVERIFY(first.own());
        QTRY_COMPARE_WITH_TIMEOUT(first.started, 1, busWaitMs);

        FixtureApp app(report());
        QVERIFY(app.start({}));
        QVERIFY(app.waitReady());
        const QString pid = QString::number(app.pid());
        QSignalSpy activated(workspace.get(), &Workspace::activated);

        FakeKWin stranger(u"stranger"_s); // holds no name at all
        stranger.plugins = first.plugins;
        stranger.scripts = first.scripts;
        QDBusError error;
        QVERIFY(!answered(stranger.activate(pid, fixtureId), &error));
        QCOMPARE(error.type(), QDBusError::AccessDenied);

        // KWin goes and comes back on another connection.
        QVERIFY(first.leave());
        FakeKWin second(u"kwin-2"_s);
        QVERIFY(second.own());
        QTRY_COMPARE_WITH_TIMEOUT(second.started, 1, busWaitMs);
        QCOMPARE(second.plugins, first.plugins);
        QVERIFY(!answered(first.activate(pid, fixtureId), &error));
        QCOMPARE(error.type(), QDBusError::AccessDenied);
        QVERIFY(activated.isEmpty());

        QVERIFY(answered(second.activate(pid, QString())));
        QTRY_COMPARE_WITH_TIMEOUT(activated.size(), 1, busWaitMs);
        QCOMPARE(activated.first().first().value<RunningApp>().pid, app.pid());
    }

    // GNOME Shell says only that focus changed; a signal of that name from
    // any other peer, broadcast or sent to Inkfence alone, is not heard.
    void gnomeShellFocusChanges()
    {
        const auto workspace = makeWorkspace();
        QSignalSpy focus(workspace.get(), &Workspace::focusChanged);
        QDBusConnection shell = peer(u"shell"_s);
        QDBusConnection stranger = peer(u"stranger-shell"_s);
        auto disconnect = qScopeGuard([] {
            QDBusConnection::disconnectFromBus(u"shell"_s);
            QDBusConnection::disconnectFromBus(u"stranger-shell"_s);
        });
        const QString path = u"/org/gnome/Shell/Introspect"_s;
        const QString interface = u"org.gnome.Shell.Introspect"_s;
        const QString member = u"RunningApplicationsChanged"_s;
        QVERIFY(shell.registerService(u"org.gnome.Shell"_s));

        QVERIFY(stranger.send(QDBusMessage::createSignal(path, interface, member)));
        QVERIFY(stranger.send(QDBusMessage::createTargetedSignal(QDBusConnection::sessionBus().baseService(), path,
                                                                 interface, member)));
        // Messages of one peer arrive in order: once the stranger's call is
        // answered, its signals have been dealt with.
        FakeKWin strangerCall(u"stranger-shell"_s);
        strangerCall.scripts.insert(u"any"_s, m_scripts.filePath(u"kwin-activation.js"_s));
        strangerCall.plugins << u"any"_s;
        QVERIFY(!answered(strangerCall.activate(u"1"_s, QString())));
        QVERIFY(focus.isEmpty());

        QVERIFY(shell.send(QDBusMessage::createSignal(path, interface, member)));
        QTRY_COMPARE_WITH_TIMEOUT(focus.size(), 1, busWaitMs);
    }

private:
    std::unique_ptr<ProcWorkspace> makeWorkspace()
    {
        ProcWorkspaceOptions options = ProcWorkspaceOptions::system();
        options.dataDirs = {m_data.path()};
        options.watchWindows = false;
        options.watchShells = true;
        options.scriptFolder = m_scripts.path();
        options.waylandDisplay.clear();
        return std::make_unique<ProcWorkspace>(options);
    }
    QString report() { return m_reports.filePath(u"report-%1"_s.arg(++m_reportCount)); }

    QTemporaryDir m_data;
    QTemporaryDir m_reports;
    QTemporaryDir m_scripts;
    int m_reportCount = 0;
};

QTEST_GUILESS_MAIN(TestShellActivation)
#include "tst_shellactivation.moc"
