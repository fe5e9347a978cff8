/*
 * Checks which apps the blocker counts as blocked, and what it then shows and does. An app is
 * blocked while the status engine says blocking is on and either its id is listed or that very
 * instance was handed over as an unreadable browser; Inkfence itself is exempt. The tests compare
 * the direct answer with its effects: one warning with the right words, then a kill when the
 * countdown ends. They also check that the workspace is asked to watch launches just while an app
 * could be blocked.
 */
#include "BlockerFixture.h"
#include "enforcement/BlockerText.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Which apps are blocked, and the warning they get.
class TestAppBlockerDecision : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Four ways for a day not to block. In each one a listed app and an unreadable browser are at
    // hand, so only the state of the day can keep the blocker quiet.
    void notBlockingNeverWarns_data()
    {
        QTest::addColumn<QString>("day");
        QTest::newRow("setup not finished") << u"not set up"_s;
        QTest::newRow("off today") << u"off"_s;
        QTest::newRow("Always on, stopped today") << u"stopped"_s;
        QTest::newRow("goal met") << u"met"_s;
    }
    void notBlockingNeverWarns()
    {
        QFETCH(QString, day);
        BlockerFixture b;
        b.blockToday({Apps::slack.id, Apps::discord.id});
        b.blocker->setPermissionBlocked({Apps::firefox});
        // Both flags stay true for the "stopped" and "met" rows, so that what follows is the sole
        // cause of not blocking there.
        b.f.config.update([&day](Config &c) {
            c.setupComplete = day != "not set up"_L1;
            c.blocking.alwaysOn = day != "off"_L1;
        });
        if (day == "stopped"_L1)
            b.f.config.stopToday();
        if (day == "met"_L1)
            b.f.signInWithCounts(500, 0);
        QVERIFY(!b.f.status->blocking());

        // The sweep, a launch and an activation are tried in turn, then a minute passes, well
        // beyond the ten-second countdown, to catch a quit without a warning.
        b.workspace.running = {Apps::slack, Apps::firefox};
        b.blocker->sweep();
        b.workspace.launch(Apps::discord);
        b.workspace.activate(Apps::slack);
        b.f.advance(60'000);
        QVERIFY(b.warnings().isEmpty());
        QVERIFY(b.nothingEnded());
    }

    // Each row gives the state and the one answer expected from it. The two lists are independent
    // grounds for blocking, and blocking being off overrules both.
    void decision_data()
    {
        QTest::addColumn<bool>("blocking");
        QTest::addColumn<RunningApp>("app");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QStringList>("unreadable"); // permission-blocked browsers
        QTest::addColumn<bool>("blocked");
        const QStringList none;
        const RunningApp inkfence = runningApp(u"com.quillstreak.inkfence"_s, u"Inkfence"_s);
        QTest::newRow("listed") << true << Apps::slack << QStringList{Apps::slack.id} << none << true;
        QTest::newRow("listed, not blocking") << false << Apps::slack << QStringList{Apps::slack.id} << none << false;
        QTest::newRow("not listed") << true << Apps::editor << QStringList{Apps::slack.id} << none << false;
        // Ids are compared exactly, letter case included, so this variant is another app.
        QTest::newRow("listed in other letter case") << true << runningApp(u"com.tinyspeck.SlackMacGap"_s, u"Slack"_s)
                                                     << QStringList{Apps::slack.id} << none << false;
        QTest::newRow("unreadable browser") << true << Apps::firefox << none << QStringList{Apps::firefox.id} << true;
        QTest::newRow("unreadable browser, not blocking")
            << false << Apps::firefox << none << QStringList{Apps::firefox.id} << false;
        QTest::newRow("listed and unreadable")
            << true << Apps::firefox << QStringList{Apps::firefox.id} << QStringList{Apps::firefox.id} << true;
        // An app without an id matches nothing, even with an empty id in the list and its own
        // instance among the unreadable.
        QTest::newRow("no id") << true << runningApp(QString(), u"Slack"_s) << QStringList{QString()}
                               << QStringList{QString()} << false;
        // Matching goes by id; a missing name does not let an app off.
        QTest::newRow("unnamed, listed") << true << runningApp(Apps::slack.id, QString()) << QStringList{Apps::slack.id}
                                         << none << true;
        // Inkfence never blocks itself, though it is both listed and unreadable here.
        QTest::newRow("Inkfence") << true << inkfence << QStringList{inkfence.id} << QStringList{inkfence.id} << false;
        const RunningApp host = runningApp(u"com.quillstreak.inkfence.browser-host"_s, u"Host"_s);
        // The exemption also covers ids that continue Inkfence's own after a dot, such as that of
        // its browser host.
        QTest::newRow("an id extending Inkfence's") << true << host << QStringList{host.id} << none << false;
        // Names are refused when an app is listed; an entry renamed since
        // is still enforced.
        const RunningApp service = runningApp(u"com.example.writer"_s, u"Quillstreak"_s);
        QTest::newRow("listed, named like the service") << true << service << QStringList{service.id} << none << true;
        const RunningApp twoWords = runningApp(u"com.example.notes"_s, u"My QUILL Streak Notes"_s);
        QTest::newRow("listed, the service's name in two words")
            << true << twoWords << QStringList{twoWords.id} << none << true;
        const RunningApp unnamed = runningApp(u"io.quillstreak.desktop"_s, QString());
        QTest::newRow("listed, unnamed, the id names the service") << true << unnamed << QStringList{unnamed.id}
                                                                   << none << true;
    }
    // The answer, and what the sweep and the quit step do with it.
    void decision()
    {
        QFETCH(bool, blocking);
        QFETCH(RunningApp, app);
        QFETCH(QStringList, listed);
        QFETCH(QStringList, unreadable);
        QFETCH(bool, blocked);
        BlockerFixture b;
        // In the rows that aren't blocking the list stays in place and only the day is stopped, so
        // the result can't come from an empty list.
        b.blockToday(listed);
        if (!blocking)
            b.f.config.stopToday();
        // The instance itself, when its browser is among the unreadable.
        b.blocker->setPermissionBlocked(unreadable.contains(app.id) ? QList<RunningApp>{app} : QList<RunningApp>());
        QCOMPARE(b.f.status->blocking(), blocking);

        // The direct answer first, then the same decision through the sweep and the quit step; the
        // two must agree.
        QCOMPARE(b.blocker->isBlocked(app), blocked);
        b.workspace.running = {app};
        b.blocker->sweep();
        b.workspace.activate(app);
        // The sweep and the activation both find the app, but it gets a single warning, as the
        // second falls within the countdown of the first.
        QCOMPARE(b.warnings().size(), blocked ? 1 : 0);
        b.f.advance(10'000);
        QCOMPARE(b.workspace.forceTerminated, blocked ? QList{app} : QList<RunningApp>());
    }

    // The subtitle names what has to be done first. A sprint's wording replaces the goal's, and
    // only a sprint on the clock can say how much time is left.
    void subtitle_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<RunningApp>("app");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("words goal") << u"words goal"_s << Apps::slack << u"Slack is blocked"_s
                                    << u"Words first, then Slack."_s;
        QTest::newRow("minutes goal") << u"minutes goal"_s << Apps::slack << u"Slack is blocked"_s
                                      << u"Writing time first, then Slack."_s;
        QTest::newRow("clock sprint") << u"clock sprint"_s << Apps::slack << u"Slack is blocked"_s
                                      << u"Sprint first: 4:05 left."_s;
        QTest::newRow("words sprint") << u"words sprint"_s << Apps::slack << u"Slack is blocked"_s
                                      << u"Sprint first, then Slack."_s;
        QTest::newRow("writing sprint") << u"writing sprint"_s << Apps::slack << u"Slack is blocked"_s
                                        << u"Sprint first, then Slack."_s;
        // Without a name the id takes its place, in the title as well as the subtitle.
        QTest::newRow("unnamed app") << u"words goal"_s << runningApp(Apps::slack.id, QString())
                                     << u"com.tinyspeck.slackmacgap is blocked"_s
                                     << u"Words first, then com.tinyspeck.slackmacgap."_s;
    }
    // The "first, then" line from what the status engine knows.
    void subtitle()
    {
        QFETCH(QString, state);
        QFETCH(RunningApp, app);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        BlockerFixture b;
        b.blockToday();
        if (state == "minutes goal"_L1) {
            // The words goal has to be zero as well, so that the minutes are the only goal the
            // line can speak of.
            b.f.config.update([](Config &c) {
                c.goal = 0;
                c.minutesGoal = 30;
            });
        }
        // Must come before the sprint starts: with Always on still set, the check for blocking
        // below would pass even if the sprint did not block.
        if (state.endsWith(" sprint"_L1))
            b.f.config.update([](Config &c) { c.blocking.alwaysOn = false; }); // the sprint alone blocks
        if (state == "clock sprint"_L1) {
            b.f.status->startSprintMinutes(25);
            // 25 minutes are 1,500 seconds. Moving on 1,255 of them leaves 245, which the warning
            // shows as 4:05, with the seconds in two digits.
            b.f.advance((25 * 60 - 245) * 1000); // four minutes and five seconds to go
        }
        if (state == "words sprint"_L1)
            b.f.status->startSprintWords(200);
        if (state == "writing sprint"_L1)
            b.f.status->startSprintWritingMinutes(15);
        QVERIFY(b.f.status->blocking());

        b.workspace.activate(app);
        QCOMPARE(b.warnings().size(), 1);
        QCOMPARE(b.warnings().first().content.title, title);
        QCOMPARE(b.warnings().first().content.subtitle, subtitle);
    }

    // A sweep asked for, or one the desktop causes by saying only that some
    // window came to the front.
    void sweepWarnsEveryBlockedAppInOrder_data()
    {
        QTest::addColumn<bool>("byFocusChange");
        QTest::newRow("sweep") << false;
        QTest::newRow("focus changed") << true;
    }
    void sweepWarnsEveryBlockedAppInOrder()
    {
        QFETCH(bool, byFocusChange);
        BlockerFixture b;
        const RunningApp inkfence = runningApp(u"com.quillstreak.inkfence"_s, u"Inkfence"_s);
        // Inkfence is listed and running too, yet must be missing from both the warnings and the
        // kills.
        b.blockToday({Apps::slack.id, Apps::discord.id, inkfence.id});
        b.workspace.running = {Apps::slack, Apps::editor, Apps::discord, inkfence};
        if (byFocusChange)
            b.workspace.focus();
        else
            b.blocker->sweep();
        // One pass warns both apps at once, in the order in which they run, passing over the
        // editor between them.
        QCOMPARE(b.warnedTitles(), (QStringList{u"Slack is blocked"_s, u"Discord is blocked"_s}));
        // Discord's warning took Slack's place on the panel; Slack still goes at its time.
        b.f.advance(10'000);
        // Each app has its own countdown, whichever panel is visible, so both are ended ten
        // seconds after the one sweep, Slack first.
        QCOMPARE(b.workspace.forceTerminated, (QList{Apps::slack, Apps::discord}));
    }

    // Firefox is not in the list of apps; being unreadable is the only reason to block it. The
    // warning is the usual one with a detail line added that explains why the whole browser
    // closes.
    void unreadableBrowserIsClosedWhole()
    {
        BlockerFixture b;
        b.blockToday({Apps::slack.id});
        b.blocker->setPermissionBlocked({Apps::firefox});
        b.workspace.running = {Apps::firefox};
        b.blocker->sweep();
        QCOMPARE(b.warnings().size(), 1);
        PanelContent expected = appWarning(u"Firefox"_s, u"Words first, then Firefox."_s, 10);
        expected.detail = BlockerText::permissionDetail(u"Firefox"_s);
        QCOMPARE(b.warnings().first().content, expected);
        b.f.advance(10'000);
        QCOMPARE(b.workspace.forceTerminated, QList{Apps::firefox});
        QCOMPARE(b.blocker->permissionBlocked(), QList<RunningApp>{Apps::firefox}); // only the watcher changes it

        // The watcher found the tabs readable: a new Firefox runs.
        b.blocker->setPermissionBlocked({});
        // A new process number and start time. Neither the launch, the sweep nor the 20 seconds
        // after them may add a warning or a kill, since the set of unreadable browsers is now
        // empty.
        const RunningApp again = runningApp(Apps::firefox.id, u"Firefox"_s, 4310, 990);
        b.workspace.launch(again);
        b.blocker->sweep();
        b.f.advance(20'000);
        QCOMPARE(b.warnings().size(), 1);
        QCOMPARE(b.workspace.forceTerminated, QList{Apps::firefox});
    }

    // The workspace looks for launches every moment only while a listed
    // app, or a browser that can't be read, may be blocked.
    void launchesAreWatchedOnlyWhileAnAppMayBeBlocked_data()
    {
        // Watching needs both blocking and something to look for. A list of websites alone is no
        // reason, as sites are not enforced by closing apps.
        QTest::addColumn<bool>("blocking");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<bool>("unreadableBrowser");
        QTest::addColumn<bool>("watched");
        const QStringList slack{Apps::slack.id};
        QTest::newRow("blocking, an app listed") << true << slack << false << true;
        QTest::newRow("blocking, only websites") << true << QStringList() << false << false;
        QTest::newRow("blocking, a browser that can't be read") << true << QStringList() << true << true;
        QTest::newRow("not blocking, an app listed") << false << slack << false << false;
    }
    void launchesAreWatchedOnlyWhileAnAppMayBeBlocked()
    {
        QFETCH(bool, blocking);
        QFETCH(QStringList, listed);
        QFETCH(bool, unreadableBrowser);
        QFETCH(bool, watched);
        BlockerFixture b;
        b.blockToday(listed);
        if (!blocking)
            b.f.config.stopToday();
        b.blocker->setPermissionBlocked(unreadableBrowser ? QList<RunningApp>{Apps::firefox} : QList<RunningApp>());
        // No sweep is made first: the changes to the configuration and to the unreadable browsers
        // must bring the watch up to date by themselves.
        QCOMPARE(b.workspace.watchingLaunches, watched);
        // And back as things change.
        b.f.config.update([](Config &c) { c.blockedApps = {Apps::slack.id}; });
        // An app is now listed in every row and no browser is unreadable, so the answer depends on
        // blocking alone. The row with only websites has to turn the watch on, the one with the
        // unreadable browser has to keep it.
        b.blocker->setPermissionBlocked({});
        QCOMPARE(b.workspace.watchingLaunches, blocking);
    }

    // Closed whole is that instance: another Firefox, on a profile that is
    // read, runs on beside it.
    void anotherInstanceOfAnUnreadableBrowserStays()
    {
        BlockerFixture b;
        b.blockToday({Apps::slack.id});
        // Shares the id with `Apps::firefox` but has process 4320 instead of 4300. A match by id
        // alone would close both.
        const RunningApp linked = runningApp(Apps::firefox.id, u"Firefox"_s, 4320, 991);
        b.blocker->setPermissionBlocked({Apps::firefox});
        // The readable instance comes first in the list, so taking the first Firefox found would
        // end the wrong one.
        b.workspace.running = {linked, Apps::firefox};
        b.blocker->sweep();
        b.f.advance(10'000);
        QCOMPARE(b.workspace.forceTerminated, QList{Apps::firefox});
        QVERIFY(!b.blocker->isBlocked(linked));
    }
};

// The fixture needs no window system, so a plain core application is enough.
QTEST_GUILESS_MAIN(TestAppBlockerDecision)
#include "tst_appblocker_decision.moc"
