/*
 * Checks three routes by which a running app reaches the blocker: the sweep at launch, the
 * workspace's launched and activated signals, and a status change. Each test builds a Rig,
 * launches the delegate and moves virtual time to the end of the ten-second countdown. Results are
 * read from the blocker's pending state and from the fake workspace's list of forced quits. Time
 * moves only when a test advances it, so the deadline can be checked to the millisecond.
 */
#include "FakeHttpClient.h"
#include "FakeWindowSystem.h"
#include "FakeWorkspace.h"
#include "ManualClock.h"
#include "RecordingPanel.h"
#include "ServiceConfig.h"
#include "VirtualScheduler.h"
#include "enforcement/AppBlocker.h"
#include "platform/MemoryTokenStore.h"
#include "platform/Platform.h"
#include "shell/AppDelegate.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const RunningApp slack{u"com.tinyspeck.slackmacgap"_s, u"Slack"_s, 4100, 700};
const RunningApp editor{u"org.gnome.TextEditor"_s, u"Text Editor"_s, 4400, 760};

// The whole application on doubles of every platform service, signed out.
struct Rig {
    QTemporaryDir dir;
    ManualClock clock{QDateTime(QDate(2025, 1, 14), QTime(14, 0), QTimeZone("America/New_York")),
                      QTimeZone("America/New_York")};
    // Built on the clock, so the clock has to stay declared above it.
    VirtualScheduler scheduler{clock};
    FakeHttpClient http;
    Platform platform;
    FakeWorkspace *workspace = nullptr;
    // Declared last so that it is destroyed first, while the clock, scheduler, HTTP double and
    // platform it was given still exist.
    std::unique_ptr<AppDelegate> delegate;

    // Set up, with Slack on the list; blocking all day when `alwaysOn`.
    explicit Rig(bool alwaysOn)
    {
        platform.tokens = std::make_unique<MemoryTokenStore>();
        platform.systemEvents = std::make_unique<SystemEvents>();
        platform.urls = std::make_unique<RecordingUrlOpener>();
        platform.sessionEnd = std::make_unique<SessionEnd>();
        platform.windowSystem = std::make_unique<FakeWindowSystem>();
        auto fakeWorkspace = std::make_unique<FakeWorkspace>();
        // Taken before the move: the platform owns the fake from then on, and this pointer lets
        // tests set the running apps and emit its signals.
        workspace = fakeWorkspace.get();
        platform.workspace = std::move(fakeWorkspace);
        platform.deviceName = [] { return u"Desk"_s; };
        delegate = std::make_unique<AppDelegate>(AppDelegate::Services{
            clock, scheduler, http, platform, FocusServer::production(), dir.filePath(u"Inkfence/config.json"_s)});
        delegate->config().update([alwaysOn](Config &c) {
            c.setupComplete = true;
            c.blocking.alwaysOn = alwaysOn;
            c.goal = 500;
            c.blockedApps = {slack.id};
        });
    }

    // Runs the timers that fall due, then delivers the events they posted, so a check right after
    // the call sees both effects without a running event loop.
    void advance(qint64 msecs)
    {
        scheduler.advance(msecs);
        QCoreApplication::sendPostedEvents();
    }
};

} // namespace

// How the composition root wires the app blocker to the workspace and to the
// status engine.
class TestAppDelegate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void launchSweepsTheRunningApps()
    {
        Rig r(true);
        // Signed in, the engine announces nothing at start until the service
        // answers: only the launch's own sweep can find Slack.
        const QString token = QString::fromLatin1(ServiceConfig::tokenPrefix) + QString(43, u'a');
        r.platform.tokens->save(token, FocusServer::production());
        r.workspace->running = {editor, slack};
        r.delegate->launch();
        QVERIFY(r.delegate->status().blocking());
        QVERIFY(r.delegate->blocker().isPending(slack));
        // The countdown is 10,000 ms. At 9999 nothing has been quit; one more millisecond quits
        // Slack, and the editor stays because it is not on the list.
        r.advance(9999);
        QVERIFY(r.workspace->forceTerminated.isEmpty());
        r.advance(1);
        QCOMPARE(r.workspace->forceTerminated, QList{slack});
    }

    void workspaceEventsReachTheBlocker_data()
    {
        QTest::addColumn<bool>("launched");
        QTest::newRow("launched") << true;
        QTest::newRow("activated") << false;
    }
    void workspaceEventsReachTheBlocker()
    {
        QFETCH(bool, launched);
        Rig r(true);
        r.delegate->launch();
        // Filled only after launch, so the launch sweep could not find Slack and the signal has to
        // make it pending.
        r.workspace->running = {slack};
        if (launched)
            Q_EMIT r.workspace->launched(slack);
        else
            Q_EMIT r.workspace->activated(slack);
        QVERIFY(r.delegate->blocker().isPending(slack));
        r.advance(10'000);
        QCOMPARE(r.workspace->forceTerminated, QList{slack});
    }

    void everyStatusChangeSweeps()
    {
        Rig r(false);
        r.workspace->running = {slack};
        r.delegate->launch();
        // Three full countdowns pass, which shows that no quit was merely waiting while blocking
        // was off.
        r.advance(30'000);
        QVERIFY(!r.delegate->blocker().isPending(slack));
        QVERIFY(r.workspace->forceTerminated.isEmpty());

        // Blocking starts while Slack runs: the change the engine reports sweeps it.
        r.delegate->config().startToday();
        r.delegate->status().announce();
        QVERIFY(r.delegate->blocker().isPending(slack));
        r.advance(10'000);
        QCOMPARE(r.workspace->forceTerminated, QList{slack});
    }
};

QTEST_MAIN(TestAppDelegate)
#include "tst_appdelegate.moc"
