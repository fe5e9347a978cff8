/*
 * Checks that the delegate connects the workspace, status engine, configuration and platform
 * services to the app blocker. Each test changes the fixture before launch, launches, then feeds
 * in events or virtual time and looks at what the doubles recorded. A listed app found running
 * becomes pending at once and is ended after a countdown of 10000 virtual milliseconds, a figure
 * most of the tests rely on.
 */
#include "AppFixture.h"

#include "enforcement/AppBlocker.h"
#include "platform/Notifications.h"
#include "platform/TrayHost.h"
#include "shell/StatusItem.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

const RunningApp slack{u"com.tinyspeck.slackmacgap"_s, u"Slack"_s, 4100, 700};
const RunningApp editor{u"org.gnome.TextEditor"_s, u"Text Editor"_s, 4400, 760};

// Set up with Slack on the list; blocking all day when `alwaysOn`.
void listSlack(AppFixture &f, bool alwaysOn)
{
    // Replaces the whole list of blocked apps rather than adding to it. With `alwaysOn` false the
    // app is listed but not yet blocked, which lets a test start the block later.
    f.app->config().update([alwaysOn](Config &c) {
        c.setupComplete = true;
        c.blocking.alwaysOn = alwaysOn;
        c.goal = 500;
        c.blockedApps = {slack.id};
    });
}

// The desktop's notifications, as a native Wayland session has them.
struct RecordingNotifications final : Notifications {
    // Adds one entry to each list per call, so the same index in both describes the same
    // notification. The last argument is ignored.
    void show(const QString &title, const QString &body, Urgency urgency, int) override
    {
        shown << title + u" / "_s + body;
        critical << (urgency == Urgency::Critical);
    }
    void close() override { ++closed; }
    QStringList shown;
    QList<bool> critical;
    int closed = 0;
};

// A tray that is missing until the test calls arrive().
struct SwitchedTrayHost final : TrayHost {
    bool exists() const override { return there; }
    void arrive()
    {
        // Set before the signal, so that a slot asking exists() while it runs already gets true.
        there = true;
        Q_EMIT appeared();
    }
    bool there = false;
};

// Searches the top-level widgets by title, since the panel is the application's own and the
// fixture has no pointer to it. A hidden panel does not count.
bool aPanelWindowShows()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(),
                       [](QWidget *w) { return w->isVisible() && w->windowTitle() == u"Slack is blocked"_s; });
}

} // namespace

// How the application wires the app blocker to the workspace and to the
// status engine.
class TestAppDelegateBlocker : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Where the platform gives notifications, a warning goes there, and the
    // app is still quit when its countdown ends; elsewhere the panel shows.
    void warningsGoWhereThePlatformSays_data()
    {
        QTest::addColumn<bool>("notifications");
        QTest::newRow("floating panel") << false;
        QTest::newRow("desktop notifications") << true;
    }
    void warningsGoWhereThePlatformSays()
    {
        QFETCH(bool, notifications);
        AppFixture f;
        RecordingNotifications *recorded = nullptr;
        if (notifications) {
            auto made = std::make_unique<RecordingNotifications>();
            recorded = made.get();
            // The fixture has already built the delegate, so this takes effect only because the
            // platform is consulted later; it has to be set before launch.
            f.platform.notifications = std::move(made);
        }
        listSlack(f, true);
        f.workspace->running = {slack};
        f.app->launch();
        QVERIFY(f.app->blocker().isPending(slack));
        // Exactly one of the two channels is used: with notifications no panel may be visible, and
        // without them the panel must be.
        QCOMPARE(aPanelWindowShows(), !notifications);
        if (recorded) {
            QCOMPARE(recorded->shown, QStringList{u"Slack is blocked / Words first, then Slack."_s});
            QCOMPARE(recorded->critical, QList{true});
        }
        f.advance(10000);
        QCOMPARE(f.workspace->forceTerminated, QList{slack});
        // The notification outlasts the countdown a little, so time moves on another 2000 ms
        // before checking that it was closed, and closed only once.
        f.advance(2000);
        if (recorded)
            QCOMPARE(recorded->closed, 1);
    }

    // An edit that loosened today's block is told of once a blocked app's
    // warning is over, never over its countdown.
    void theHeldNoticeWaitsForAWarning()
    {
        AppFixture f;
        auto made = std::make_unique<RecordingNotifications>();
        RecordingNotifications *recorded = made.get();
        f.platform.notifications = std::move(made);
        listSlack(f, true);
        f.workspace->running = {slack};
        f.app->launch();
        QVERIFY(f.app->blocker().isPending(slack));

        // Loosened twice while the warning is up, each edit held back.
        QSignalSpy edited(&f.app->config(), &ConfigStore::editedOutside);
        // The file is edited for real, from outside the configuration store. The waiting below
        // takes real time, while the countdown runs on the virtual clock, so the warning stays up
        // however long the change takes to be noticed.
        for (int edit = 1; edit <= 2; ++edit) {
            QFile file(f.dir.filePath(u"config.json"_s));
            QVERIFY(file.open(QIODevice::ReadWrite));
            QJsonObject config = QJsonDocument::fromJson(file.readAll()).object();
            config.insert(u"blockedApps"_s, QJsonArray());
            // Emptied before writing, as the new text may be shorter than the old and would
            // otherwise leave a tail that breaks the JSON.
            file.resize(0);
            file.write(QJsonDocument(config).toJson());
            file.close();
            // The second edit is made only after the first has been reported; written back to
            // back, the two could be seen as one change.
            QTRY_COMPARE(edited.size(), edit);
            QCOMPARE(edited.last().at(0).toBool(), true);
        }
        // Still the warning alone: neither edit has produced a notice so far.
        QCOMPARE(recorded->shown, QStringList{u"Slack is blocked / Words first, then Slack."_s});

        f.advance(10000);
        QCOMPARE(f.workspace->forceTerminated, QList{slack});
        // The held notice is tried again at intervals, so one full interval after the countdown is
        // enough for it to appear.
        f.advance(AppDelegate::heldNoticeRetryMsecs);
        const QString notice =
            u"Configuration file changed / Changes to the block apply tomorrow. Use Settings to change them."_s;
        QCOMPARE(recorded->shown.last(), notice);
        // Two edits were held back, yet the notice is shown once.
        QCOMPARE(recorded->shown.count(notice), 1);
    }

    // Blocking starts at once; the tray icon waits for a tray.
    void theTrayIconWaitsForATray()
    {
        AppFixture f;
        auto host = std::make_unique<SwitchedTrayHost>();
        SwitchedTrayHost *tray = host.get();
        f.platform.trayHost = std::move(host);
        listSlack(f, true);
        f.workspace->running = {slack};
        f.app->launch();
        QVERIFY(f.app->blocker().isPending(slack));
        // The app is already pending here, so the block does not depend on the icon being visible.
        QVERIFY(!f.app->statusItem().isVisible());
        // Nothing is pumped afterwards: the icon has to appear within the signal itself.
        tray->arrive();
        QVERIFY(f.app->statusItem().isVisible());
        QVERIFY(!f.app->statusItem().icon().isNull());
    }

    void launchSweepsTheRunningApps()
    {
        AppFixture f;
        listSlack(f, true);
        // Signed in, the engine announces nothing at start until the service
        // answers: only the launch's own sweep can find Slack.
        f.platform.tokens->save(AppFixture::token(), FocusServer::production());
        // The editor is not on the list. It comes first so that a sweep stopping at the first app,
        // or ending whatever it finds, would fail here.
        f.workspace->running = {editor, slack};
        f.app->launch();
        QVERIFY(f.app->status().blocking());
        QVERIFY(f.app->blocker().isPending(slack));
        // Pins the countdown's edge: after 9999 ms nothing has been ended, and one more
        // millisecond ends the listed app and no other.
        f.advance(9999);
        QVERIFY(f.workspace->forceTerminated.isEmpty());
        f.advance(1);
        QCOMPARE(f.workspace->forceTerminated, QList{slack});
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
        AppFixture f;
        listSlack(f, true);
        f.app->launch();
        // Set after launch, so the sweep made at launch found nothing and only the signal emitted
        // next can make the app pending.
        f.workspace->running = {slack};
        if (launched)
            Q_EMIT f.workspace->launched(slack);
        else
            Q_EMIT f.workspace->activated(slack);
        QVERIFY(f.app->blocker().isPending(slack));
        f.advance(10'000);
        QCOMPARE(f.workspace->forceTerminated, QList{slack});
    }

    void everyStatusChangeSweeps()
    {
        AppFixture f;
        listSlack(f, false);
        f.workspace->running = {slack};
        f.app->launch();
        // Three times the countdown passes without a block, so an app that is merely listed is
        // left alone.
        f.advance(30'000);
        QVERIFY(!f.app->blocker().isPending(slack));
        QVERIFY(f.workspace->forceTerminated.isEmpty());

        // Blocking starts while Slack runs: the change the engine reports sweeps it.
        f.app->config().startToday();
        // Starting the day changes the configuration; announcing makes the engine report its state
        // now, without waiting for a tick.
        f.app->status().announce();
        QVERIFY(f.app->blocker().isPending(slack));
        f.advance(10'000);
        QCOMPARE(f.workspace->forceTerminated, QList{slack});
    }

    void browsersAreScannedEveryTickWhileBlocking()
    {
        AppFixture f;
        listSlack(f, true);
        const RunningApp chrome{u"com.google.Chrome"_s, u"Google Chrome"_s, 6100, 900};
        // The browser itself is not a blocked app. It is scanned because a domain is blocked and
        // its extension link is set to Reading.
        f.app->config().update([](Config &c) { c.blockedDomains = {u"facebook.com"_s}; });
        f.workspace->running = {chrome};
        f.extensions->links[chrome.id] = BrowserExtensions::Link::Reading;
        f.app->launch();
        // The tick is 1500 ms: no scan at 1499, the first at 1500, the second at 3000. Launch
        // alone does not scan.
        f.advance(1499);
        QVERIFY(f.extensions->scans.isEmpty());
        f.advance(1);
        QCOMPARE(f.extensions->scans.size(), 1);
        f.advance(1500);
        QCOMPARE(f.extensions->scans.size(), 2);
    }
};

// Makes a full QApplication, which the panel, the menu and the status icon need.
QTEST_MAIN(TestAppDelegateBlocker)
#include "tst_appdelegate_blocker.moc"
