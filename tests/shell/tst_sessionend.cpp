#include "../status/EngineFixture.h"
#include "SessionManagerProcess.h"
#include "phrase/PhraseGate.h"
#include "platform/linux/desktop/SessionEndWatcher.h"
#include "shell/QuitGuard.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <cstdio>

using namespace Qt::StringLiterals;

// What the system sends. Declared before the test class: its metatype must be
// known before the data table first names it, or an optimised build fails.
enum class Step {
    Checkpoint,       // SaveYourself, both kinds of data, no shutdown
    CommitCheckpoint, // SaveYourself, global data only, no shutdown
    Logout,           // SaveYourself with shutdown, answered
    LogoutCancelled,  // ShutdownCancelled
    LogindPowerOff,   // PrepareForShutdown(true)
    Sigterm,          // from anyone
    ManagerEnding,    // the user manager stops the graphical session
};
Q_DECLARE_METATYPE(QList<Step>)

// What the system sends, and whether it lets a quit skip the phrase. This
// process is the Qt application under test: Qt's xcb plugin has registered
// it with a real XSMP session manager, and a stand-in for logind owns its
// name on the private bus that serves as the system bus.
class TestSessionEnd : public QObject {
    Q_OBJECT

public:
    explicit TestSessionEnd(SessionManagerProcess &manager)
        : m_manager(manager)
    {
    }

private:
    // While blocking, the guard, its phrase gate and the watcher, wired as
    // the application delegate wires them.
    struct Rig {
        EngineFixture f;
        PhraseGate gate{*f.status, f.config};
        int terminations = 0;
        QuitGuard guard{*f.status, gate, [this] { ++terminations; }};
        bool managerEnding = false;
        SessionEndWatcher watcher{[this] { return managerEnding; }};

        Rig()
        {
            f.startBlockingDay();
            f.http.answerWords(f.today(), 120);
            QObject::connect(&watcher, &SessionEndWatcher::sessionEnding, &guard, &QuitGuard::powerOff);
            QObject::connect(&watcher, &SessionEndWatcher::terminateNow, &guard, &QuitGuard::requestTermination);
        }
    };

    // Sends one step and returns once the application has taken it in.
    bool take(Rig &r, Step step, QSignalSpy &ending, QSignalSpy &terminate, QSignalSpy &killed)
    {
        switch (step) {
        case Step::Checkpoint:
            return m_manager.send("SaveYourself Both Checkpoint") && m_manager.waitFor("SaveYourselfDone");
        case Step::CommitCheckpoint:
            return m_manager.send("SaveYourself Global Checkpoint") && m_manager.waitFor("SaveYourselfDone");
        case Step::Logout:
            return m_manager.send("SaveYourself Both Shutdown") && m_manager.waitFor("SaveYourselfDone");
        case Step::LogoutCancelled:
            // Nothing answers ShutdownCancelled; a ping answered after it is
            // proof that it has been read.
            return m_manager.send("ShutdownCancelled") && m_manager.send("Ping") && m_manager.waitFor("PingReply");
        case Step::LogindPowerOff: {
            QDBusMessage signal = QDBusMessage::createSignal(u"/org/freedesktop/login1"_s,
                                                             u"org.freedesktop.login1.Manager"_s,
                                                             u"PrepareForShutdown"_s);
            signal << true;
            const int before = int(ending.count());
            return m_logind.send(signal) && QTest::qWaitFor([&] { return ending.count() > before; }, 20000);
        }
        case Step::Sigterm: {
            const qsizetype before = terminate.count() + killed.count();
            return ::raise(SIGTERM) == 0
                && QTest::qWaitFor([&] { return terminate.count() + killed.count() > before; }, 20000);
        }
        case Step::ManagerEnding:
            r.managerEnding = true;
            return true;
        }
        return false;
    }

    SessionManagerProcess &m_manager;
    QDBusConnection m_logind{u"unconnected"_s};

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
        // Qt registered with the manager while the application was built.
        QVERIFY(m_manager.waitFor("RegisterClient"));
        QVERIFY(!qApp->sessionId().isEmpty());

        m_logind = QDBusConnection::connectToBus(QString::fromLocal8Bit(qgetenv("DBUS_SYSTEM_BUS_ADDRESS")),
                                                 u"logind stand-in"_s);
        QVERIFY2(m_logind.isConnected(), qPrintable(m_logind.lastError().message()));
        QVERIFY(m_logind.registerService(u"org.freedesktop.login1"_s));
    }

    void quitWhileBlockingAfter_data()
    {
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<bool>("sessionEnds"); // every later quit skips the phrase
        QTest::addColumn<bool>("endsAtOnce");  // and the app is asked to end now
        QTest::addColumn<bool>("killed");      // ends as after a crash, to be started again

        // Saving is no sign of an end: checkpoints come at any time, and a
        // logout may still be cancelled by another client or the user.
        QTest::newRow("checkpoint") << QList{Step::Checkpoint} << false << false << false;
        QTest::newRow("checkpoint, commit only") << QList{Step::CommitCheckpoint} << false << false << false;
        QTest::newRow("logout, then cancelled") << QList{Step::Logout, Step::LogoutCancelled} << false << false << false;
        QTest::newRow("two checkpoints and a cancelled logout")
            << QList{Step::Checkpoint, Step::Logout, Step::LogoutCancelled, Step::Checkpoint} << false << false << false;
        // The system really ending the session.
        QTest::newRow("logind: power-off") << QList{Step::LogindPowerOff} << true << false << false;
        QTest::newRow("SIGTERM after power-off") << QList{Step::LogindPowerOff, Step::Sigterm} << true << true << false;
        QTest::newRow("SIGTERM while the graphical session stops")
            << QList{Step::ManagerEnding, Step::Sigterm} << true << true << false;
        // Anyone of the user's can send SIGTERM: no way out, but a crash.
        QTest::newRow("SIGTERM") << QList{Step::Sigterm} << false << false << true;
        QTest::newRow("SIGTERM after a cancelled logout")
            << QList{Step::Logout, Step::LogoutCancelled, Step::Sigterm} << false << false << true;
    }

    void quitWhileBlockingAfter()
    {
        QFETCH(QList<Step>, steps);
        QFETCH(bool, sessionEnds);
        QFETCH(bool, endsAtOnce);
        QFETCH(bool, killed);

        Rig r;
        QVERIFY(r.f.status->blocking());
        QSignalSpy ending(&r.watcher, &SessionEndWatcher::sessionEnding);
        QSignalSpy terminate(&r.watcher, &SessionEndWatcher::terminateNow);
        QSignalSpy crash(&r.watcher, &SessionEndWatcher::killed);
        for (Step step : steps)
            QVERIFY(take(r, step, ending, terminate, crash));
        QCOMPARE(crash.count(), killed ? 1 : 0);

        QCOMPARE(ending.count(), sessionEnds ? 1 : 0);
        QCOMPARE(terminate.count(), endsAtOnce ? 1 : 0);
        QCOMPARE(r.terminations, endsAtOnce ? 1 : 0);
        QCOMPARE(r.guard.allowQuit(), sessionEnds);

        // A quit asked for afterwards, still while blocking.
        r.guard.requestTermination();
        QCOMPARE(r.gate.isOpen(), !sessionEnds);
        QCOMPARE(r.terminations, (endsAtOnce ? 1 : 0) + (sessionEnds ? 1 : 0));
        if (r.gate.isOpen())
            r.gate.window()->close();
    }
};

int main(int argc, char *argv[])
{
    // The manager must listen before the application exists, since Qt
    // registers with it while building the QApplication.
    SessionManagerProcess manager;
    if (!manager.isReady()) {
        std::fprintf(stderr, "%s\n", qPrintable(manager.errorString()));
        return 1;
    }
    qputenv("SESSION_MANAGER", manager.address());
    qputenv("ICEAUTHORITY", manager.iceAuthority());
    // XSMP is spoken by the xcb plugin only.
    qputenv("QT_QPA_PLATFORM", "xcb");
    // logind lives on the system bus; the private session bus stands in.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", qgetenv("DBUS_SESSION_BUS_ADDRESS"));

    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    TestSessionEnd test(manager);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sessionend.moc"
