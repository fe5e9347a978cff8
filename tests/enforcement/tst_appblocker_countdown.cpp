/*
 * Runs the app blocker on virtual time and checks what happens between a warning and the quit step
 * that follows it. Each test lists apps, lets a sweep, launch or activation start the countdown,
 * then moves the clock and compares the panels shown with the apps the fake workspace was told to
 * end. An app instance is known by process number together with start time, so a relaunch counts
 * as a new app. Most checks sit one millisecond before a deadline and then exactly on it.
 */
#include "BlockerFixture.h"

#include <QTest>

#include <limits>

using namespace Qt::StringLiterals;

// The countdown after a warning and the quit step at its end.
class TestAppBlockerCountdown : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The setting has a floor of one second: 0 and -3 both give a countdown of 1, so there is a
    // warning before every quit.
    void warnsThenQuits_data()
    {
        QTest::addColumn<Count>("configured");
        QTest::addColumn<int>("seconds");
        QTest::newRow("default") << Count(10) << 10;
        QTest::newRow("5") << Count(5) << 5;
        QTest::newRow("1") << Count(1) << 1;
        QTest::newRow("0 counts as 1") << Count(0) << 1;
        QTest::newRow("negative counts as 1") << Count(-3) << 1;
    }
    void warnsThenQuits()
    {
        QFETCH(Count, configured);
        QFETCH(int, seconds);
        BlockerFixture b;
        b.blockToday();
        b.f.config.update([configured](Config &c) { c.warningSeconds = configured; });
        b.workspace.running = {Apps::slack};
        b.blocker->sweep();

        QCOMPARE(b.warnings().size(), 1);
        QCOMPARE(b.warnings().first().content, appWarning(u"Slack"_s, u"Words first, then Slack."_s, seconds));
        // The panel stays two seconds longer than the count: a countdown of 10 is shown for 12.0
        // seconds.
        QCOMPARE(b.warnings().first().duration, seconds + 2.0);
        QVERIFY(b.blocker->isPending(Apps::slack));

        // With 10 seconds this stops at 9,999 ms, where nothing may have ended; the next
        // millisecond reaches the deadline.
        b.f.advance(seconds * 1000 - 1);
        QVERIFY(b.nothingEnded());
        b.f.advance(1);
        QCOMPARE(b.workspace.forceTerminated, QList{Apps::slack});
        // The polite request is kept for a failed kill, so it must not have been made here.
        QVERIFY(b.workspace.terminated.isEmpty());
        QVERIFY(!b.blocker->isPending(Apps::slack));
        QCOMPARE(b.warnings().size(), 1);
    }

    // Three billion seconds don't fit an `int`, so the countdown is held at 2,147,483,647. The
    // duration is compared as a double, where adding 2 to that limit can't overflow.
    void hugeWarningSecondsFitTheCountdown()
    {
        BlockerFixture b;
        b.blockToday();
        b.f.config.update([](Config &c) { c.warningSeconds = Count(3'000'000'000); });
        b.workspace.activate(Apps::slack);
        QCOMPARE(b.warnings().size(), 1);
        QCOMPARE(b.warnings().first().content.countdown, std::numeric_limits<int>::max());
        QCOMPARE(b.warnings().first().duration, std::numeric_limits<int>::max() + 2.0);
    }

    // The three ways the blocker hears of an app; none may restart a countdown that is under way
    // or show a second panel.
    void eventsDuringTheCountdownChangeNothing_data()
    {
        QTest::addColumn<QString>("event");
        QTest::newRow("activated") << u"activated"_s;
        QTest::newRow("launched") << u"launched"_s;
        QTest::newRow("swept") << u"swept"_s;
    }
    void eventsDuringTheCountdownChangeNothing()
    {
        QFETCH(QString, event);
        BlockerFixture b;
        b.blockToday();
        b.workspace.running = {Apps::slack};
        const auto happen = [&] {
            if (event == "activated"_L1)
                b.workspace.activate(Apps::slack);
            else if (event == "launched"_L1)
                b.workspace.launch(Apps::slack);
            else
                b.blocker->sweep();
        };
        // The event comes at 0, 3 and 7 seconds. If a later one restarted the count, the app would
        // still be running at 10 seconds; if it started a second count, there would be a second
        // kill within the 30 seconds that follow.
        happen();
        b.f.advance(3000);
        happen();
        b.f.advance(4000);
        happen();
        b.f.advance(2999);
        QCOMPARE(b.warnings().size(), 1);
        QVERIFY(b.nothingEnded());
        b.f.advance(1); // 10 s after the first
        QCOMPARE(b.workspace.forceTerminated, QList{Apps::slack});
        b.f.advance(30'000);
        QCOMPARE(b.workspace.forceTerminated.size(), 1);
        QCOMPARE(b.warnings().size(), 1);
    }

    // Each row takes away the reason for blocking in another way, four seconds into the countdown.
    // The quit step has to look at the state again when it is due, not rely on what held at the
    // warning.
    void blockingEndsDuringTheCountdown_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<RunningApp>("app");
        QTest::newRow("goal reached") << u"goal reached"_s << Apps::slack;
        QTest::newRow("stopped today") << u"stopped"_s << Apps::slack;
        QTest::newRow("removed from the list") << u"unlisted"_s << Apps::slack;
        QTest::newRow("browser readable again") << u"readable"_s << Apps::firefox;
        QTest::newRow("sprint stopped") << u"sprint stopped"_s << Apps::slack;
    }
    void blockingEndsDuringTheCountdown()
    {
        QFETCH(QString, end);
        QFETCH(RunningApp, app);
        BlockerFixture b;
        b.blockToday();
        // Set in every row, but only the "readable" row runs Firefox and so depends on it.
        b.blocker->setPermissionBlocked({Apps::firefox});
        if (end == "goal reached"_L1) {
            b.f.startBlockingDay();
            b.f.http.answerWords(b.f.today(), 120);
            b.f.advance(20'000); // past the shortest time between two checks
        }
        // Always on is turned off so that the sprint is the sole reason for blocking, and stopping
        // it ends the blocking.
        if (end == "sprint stopped"_L1) {
            b.f.config.update([](Config &c) { c.blocking.alwaysOn = false; });
            b.f.status->startSprintWords(200);
        }
        QVERIFY(b.f.status->blocking());
        // Taken before the sweep, so that the request caused by the warning shows up as exactly
        // one more.
        const int requestsBefore = b.f.http.pendingCount();

        b.workspace.running = {app};
        b.blocker->sweep();
        b.f.pump();
        QCOMPARE(b.warnings().size(), 1);
        if (end == "goal reached"_L1)
            QCOMPARE(b.f.http.pendingCount(), requestsBefore + 1); // the warning asked for fresh counts
        b.f.advance(4000);

        if (end == "goal reached"_L1)
            b.f.http.answerWords(b.f.today(), 500);
        if (end == "stopped"_L1)
            b.f.config.stopToday();
        if (end == "unlisted"_L1)
            b.f.config.update([](Config &c) { c.blockedApps.clear(); });
        if (end == "readable"_L1)
            b.blocker->setPermissionBlocked({});
        if (end == "sprint stopped"_L1)
            b.f.status->stopSprint();

        // 4,000 and 6,000 ms make up the full ten seconds, so the quit step's time has come and it
        // must have let the app go.
        b.f.advance(6000);
        QVERIFY(b.nothingEnded());
        QVERIFY(!b.blocker->isPending(app));
        // The panel keeps its own time: nothing takes it down or replaces it early.
        QCOMPARE(b.warnings().size(), 1);
        // Still ten seconds plus two, as when the warning was shown.
        QCOMPARE(b.warnings().first().duration, 12.0);
    }

    // The polite request when the kill fails; an app that survives it is
    // found by the look after the quit step and warned again.
    void aSurvivorIsWarnedAgain()
    {
        // Discord is listed but not running, and the editor runs but is not listed, so Slack is
        // the one app that may be warned or ended.
        BlockerFixture b;
        b.blockToday({Apps::slack.id, Apps::discord.id});
        b.workspace.forceTerminateWorks = false;
        b.workspace.running = {Apps::slack, Apps::editor};
        b.blocker->sweep();
        b.f.advance(10'000);
        // The failed kill is recorded too, which is why Slack stands in both lists: killed first,
        // then asked politely.
        QCOMPARE(b.workspace.forceTerminated, QList{Apps::slack});
        QCOMPARE(b.workspace.terminated, QList{Apps::slack});
        QCOMPARE(b.warnings().size(), 1);

        // The look comes `afterQuitMs` after the quit step and not a millisecond sooner.
        b.f.advance(AppBlocker::afterQuitMs - 1);
        QCOMPARE(b.warnings().size(), 1);
        b.f.advance(1);
        QCOMPARE(b.warnedTitles(), (QStringList{u"Slack is blocked"_s, u"Slack is blocked"_s}));
        b.f.advance(10'000);
        // The second countdown ends like the first, with a failed kill and a polite request, so
        // both lists grow to two.
        QCOMPARE(b.workspace.forceTerminated.size(), 2);
        QCOMPARE(b.workspace.terminated.size(), 2);

        // Gone at last: the look after the step finds nothing more to do.
        b.workspace.end(Apps::slack);
        b.f.advance(60'000);
        QCOMPARE(b.warnings().size(), 2);
        QCOMPARE(b.workspace.forceTerminated.size(), 2);
    }

    // An app that came back while it was being quit, unannounced, as a
    // relaunch the workspace has not seen yet.
    void anAppBackAfterItsQuitIsWarnedAgain()
    {
        BlockerFixture b;
        b.blockToday();
        b.workspace.running = {Apps::slack};
        b.blocker->sweep();
        b.f.advance(10'000);
        QCOMPARE(b.workspace.forceTerminated, QList{Apps::slack});
        // Same id, but another process number and start time: to the blocker this is a new
        // instance, due a warning and a full countdown of its own.
        const RunningApp again = runningApp(Apps::slack.id, u"Slack"_s, 4800, 990);
        b.workspace.running = {again};
        // `running` was set directly, with no launch signal, so only the look after the quit step
        // can find this instance.
        b.f.advance(AppBlocker::afterQuitMs);
        QCOMPARE(b.warnings().size(), 2);
        QVERIFY(b.blocker->isPending(again));
        b.f.advance(10'000);
        QCOMPARE(b.workspace.forceTerminated, (QList{Apps::slack, again}));
    }

    // Slack ends by itself halfway through. The quit step at ten seconds must neither kill nor ask
    // a process that is gone, and nothing may stay pending.
    void appThatEndedIsLeftAlone()
    {
        BlockerFixture b;
        b.blockToday();
        b.workspace.running = {Apps::slack};
        b.blocker->sweep();
        b.f.advance(5000);
        b.workspace.end(Apps::slack);
        b.f.advance(5000);
        QVERIFY(b.nothingEnded());
        QVERIFY(!b.blocker->isPending(Apps::slack));
    }

    // The old Slack is warned at 0 and ends at 3 seconds; the new one starts at 4. At 10 seconds
    // the old deadline passes and must not hit the new process, though the number is the same. Its
    // own deadline is at 14 seconds.
    void reusedPidIsWarnedAfresh()
    {
        BlockerFixture b;
        b.blockToday();
        b.workspace.launch(Apps::slack);
        b.f.advance(3000);
        b.workspace.end(Apps::slack);
        // A new Slack whose process got the number the old one had.
        const RunningApp next = runningApp(Apps::slack.id, u"Slack"_s, Apps::slack.pid, Apps::slack.startTime + 400);
        b.f.advance(1000);
        b.workspace.launch(next);
        QCOMPARE(b.warnings().size(), 2);
        b.f.advance(6000);
        QVERIFY(b.nothingEnded());
        b.f.advance(4000);
        QCOMPARE(b.workspace.forceTerminated, QList{next});
    }

    // The scheduler and workspace outlive the blocker here. Time moves past the deadline after
    // `reset()`, and a quit step left behind must not act or touch the destroyed blocker.
    void blockerGoneBeforeTheQuitStep()
    {
        BlockerFixture b;
        b.blockToday();
        b.workspace.running = {Apps::slack};
        b.blocker->sweep();
        QCOMPARE(b.warnings().size(), 1);
        b.blocker.reset();
        b.f.advance(20'000);
        QVERIFY(b.nothingEnded());
    }
};

// Runs without a GUI application, as the panel and workspace are fakes. The moc include below is
// needed because the `Q_OBJECT` class is defined in this source file.
QTEST_GUILESS_MAIN(TestAppBlockerCountdown)
#include "tst_appblocker_countdown.moc"
