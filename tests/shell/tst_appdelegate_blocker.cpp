#include "AppFixture.h"

#include "enforcement/AppBlocker.h"

using namespace Qt::StringLiterals;

namespace {

const RunningApp slack{u"com.tinyspeck.slackmacgap"_s, u"Slack"_s, 4100, 700};
const RunningApp editor{u"org.gnome.TextEditor"_s, u"Text Editor"_s, 4400, 760};

// Set up with Slack on the list; blocking all day when `alwaysOn`.
void listSlack(AppFixture &f, bool alwaysOn)
{
    f.app->config().update([alwaysOn](Config &c) {
        c.setupComplete = true;
        c.blocking.alwaysOn = alwaysOn;
        c.goal = 500;
        c.blockedApps = {slack.id};
    });
}

} // namespace

// How the application wires the app blocker to the workspace and to the
// status engine.
class TestAppDelegateBlocker : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void launchSweepsTheRunningApps()
    {
        AppFixture f;
        listSlack(f, true);
        // Signed in, the engine announces nothing at start until the service
        // answers: only the launch's own sweep can find Slack.
        f.platform.tokens->save(AppFixture::token(), FocusServer::production());
        f.workspace->running = {editor, slack};
        f.app->launch();
        QVERIFY(f.app->status().blocking());
        QVERIFY(f.app->blocker().isPending(slack));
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
        f.advance(30'000);
        QVERIFY(!f.app->blocker().isPending(slack));
        QVERIFY(f.workspace->forceTerminated.isEmpty());

        // Blocking starts while Slack runs: the change the engine reports sweeps it.
        f.app->config().startToday();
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
        f.app->config().update([](Config &c) { c.blockedDomains = {u"facebook.com"_s}; });
        f.workspace->running = {chrome};
        f.extensions->links[chrome.id] = BrowserExtensions::Link::Reading;
        f.app->launch();
        f.advance(1499);
        QVERIFY(f.extensions->scans.isEmpty());
        f.advance(1);
        QCOMPARE(f.extensions->scans.size(), 1);
        f.advance(1500);
        QCOMPARE(f.extensions->scans.size(), 2);
    }
};

QTEST_MAIN(TestAppDelegateBlocker)
#include "tst_appdelegate_blocker.moc"
