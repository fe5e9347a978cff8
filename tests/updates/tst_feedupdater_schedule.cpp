/*
 * Drives the updater's own checks by moving virtual time, and compares when the next one is due
 * and what a find leads to. A Rig starts with 0.2.0 published; the test turns automatic checks on,
 * moves the scheduler to the due moment and waits for the session, whose downloads take real time.
 * Finds nobody asked for pass through the delegate, which may refuse them or hold them back from
 * the window. Tests that need an open offer clear the window's answer and reply themselves.
 */
#include "FakeInstallation.h"
#include "UpdateWorld.h"
#include "updates/UpdateText.h"

#include <QSignalSpy>

using namespace Qt::StringLiterals;

// When the update service checks by itself, and what it does with a find
// nobody asked for.
class TestFeedUpdaterSchedule : public QObject {
    Q_OBJECT

    struct Rig : UpdateWorld {
        FakeInstallation installation;
        Rig()
        {
            // As a folder install it is offered the gzip archive published below. The folder is
            // only named, never created, because these tests don't get as far as replacing it.
            installation.kindIs = Installation::Kind::Folder;
            installation.folderIs = home.filePath(u"Applications/inkfence"_s);
            publish(u"0.2.0"_s, folderArchive(u"0.2.0"_s));
        }
        // Moves the clock to the next scheduled check and lets it run.
        void reachNextCheck()
        {
            // A failed check returns here, before the empty optional would be dereferenced.
            QVERIFY(updater->nextScheduledCheck());
            // The check has to begin within advanceTo(), or runSession() would find no open
            // session and return at once.
            scheduler.advanceTo(*updater->nextScheduledCheck());
            runSession();
        }
        // Counts how often the feed was asked for, failed answers included; archive downloads are
        // left out.
        qsizetype feedReads() const { return server.requests().count(u"/feed.xml"_s); }
    };

private Q_SLOTS:
    void offUntilTurnedOn()
    {
        Rig r;
        r.makeUpdater(&r.installation, r.authority.trustingClient());
        QVERIFY(!r.updater->automaticChecks());
        QCOMPARE(r.updater->nextScheduledCheck(), std::optional<QDateTime>());
        r.scheduler.advance(3 * FeedUpdater::checkIntervalMsecs);
        QCOMPARE(r.feedReads(), 0);

        QSignalSpy reported(r.updater.get(), &Updater::automaticChecksChanged);
        r.updater->setAutomaticChecks(true);
        QCOMPARE(reported.count(), 1);
        QVERIFY(r.updater->automaticChecks());
        // No check has been made yet, so the first one comes a short settling time after turning
        // them on, not a whole interval later.
        QCOMPARE(r.updater->nextScheduledCheck(), std::optional(r.clock.now().addMSecs(FeedUpdater::settleMsecs)));

        r.updater->setAutomaticChecks(false);
        QCOMPARE(r.updater->nextScheduledCheck(), std::optional<QDateTime>());
        r.scheduler.advance(FeedUpdater::checkIntervalMsecs);
        QCOMPARE(r.feedReads(), 0);
    }

    void onceADay()
    {
        Rig r;
        r.makeUpdater(&r.installation, r.authority.trustingClient());
        r.updater->setAutomaticChecks(true);
        r.reachNextCheck();
        QCOMPARE(r.feedReads(), 1);
        const QDateTime first = r.clock.now();
        QCOMPARE(r.updater->nextScheduledCheck(), std::optional(first.addMSecs(FeedUpdater::checkIntervalMsecs)));
        // Stops one second short of the next check, so the count must not move; reachNextCheck()
        // then covers that last second.
        r.scheduler.advance(FeedUpdater::checkIntervalMsecs - 1000);
        QCOMPARE(r.feedReads(), 1);
        r.reachNextCheck();
        QCOMPARE(r.feedReads(), 2);

        // The day is counted from the last check, across restarts.
        r.updater.reset();
        // Three hours pass with no updater alive, so nothing runs. Only the settings carry the
        // last check and the switch over to the next updater.
        r.scheduler.advance(3 * 60 * 60 * 1000);
        const QDateTime last = r.clock.now().addMSecs(-3 * 60 * 60 * 1000);
        r.makeUpdater(&r.installation, r.authority.trustingClient());
        QVERIFY(r.updater->automaticChecks());
        // If the day were counted from the restart, the check would be due three hours later than
        // this.
        QCOMPARE(r.updater->nextScheduledCheck(), std::optional(last.addMSecs(FeedUpdater::checkIntervalMsecs)));
        // A check on command counts as the day's check too.
        r.updater->checkForUpdates();
        r.runSession();
        QCOMPARE(r.updater->nextScheduledCheck(), std::optional(r.clock.now().addMSecs(FeedUpdater::checkIntervalMsecs)));
    }

    void aFailedCheckTriesAgainWithinTheHour()
    {
        Rig r;
        // Replaces the good feed that Rig published.
        r.server.route(u"/feed.xml"_s, {500, "busy", {}, -1});
        r.makeUpdater(&r.installation, r.authority.trustingClient());
        r.updater->setAutomaticChecks(true);
        r.reachNextCheck();
        // Quietly: nobody asked.
        QVERIFY(r.window.shown.isEmpty());
        QCOMPARE(r.delegate.events, QStringList{u"aborted: "_s + UpdateText::feedStatus(500)});
        // A failure is followed by the retry delay, counted from the failed check, in place of the
        // full interval.
        QCOMPARE(r.updater->nextScheduledCheck(), std::optional(r.clock.now().addMSecs(FeedUpdater::retryMsecs)));
    }

    void aScheduledFind_data()
    {
        QTest::addColumn<bool>("gentle");
        QTest::addColumn<bool>("show");
        QTest::addColumn<bool>("blocking");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<bool>("shown");
        // The delegate hears of the find and is asked about showing it; its "no" ends the session
        // without the window.
        QTest::newRow("held back for the application")
            << true << false << false
            << QStringList{u"proceed? 0.2.0 scheduled"_s, u"found 0.2.0"_s, u"show scheduled? 0.2.0"_s} << false;
        QTest::newRow("the application wants it shown")
            << true << true << false
            << QStringList{u"proceed? 0.2.0 scheduled"_s, u"found 0.2.0"_s, u"show scheduled? 0.2.0"_s} << true;
        // Without gentle reminders the delegate isn't asked about showing, so that question is
        // missing from the events.
        QTest::newRow("no gentle reminders: shown")
            << false << false << false << QStringList{u"proceed? 0.2.0 scheduled"_s, u"found 0.2.0"_s} << true;
        // The refusal comes before the find is announced, so the delegate's wish to show it makes
        // no difference.
        QTest::newRow("while blocking: refused, not shown")
            << true << true << true << QStringList{u"proceed? 0.2.0 scheduled"_s, u"aborted: Blocking."_s} << false;
    }
    void aScheduledFind()
    {
        QFETCH(bool, gentle);
        QFETCH(bool, show);
        QFETCH(bool, blocking);
        QFETCH(QStringList, events);
        QFETCH(bool, shown);
        Rig r;
        r.delegate.gentle = gentle;
        r.delegate.showScheduled = show;
        r.delegate.blocking = blocking;
        // With no answer set the offer stays open, so the test can look at the session before it
        // replies.
        r.window.answer.reset();
        r.makeUpdater(&r.installation, r.authority.trustingClient());
        r.updater->setAutomaticChecks(true);
        // reachNextCheck() won't do here: it waits for the session to end, and an open offer keeps
        // it from ending.
        r.scheduler.advanceTo(*r.updater->nextScheduledCheck());
        if (shown) {
            // The window waits for the user; the session is still open.
            QTRY_COMPARE_WITH_TIMEOUT(r.window.shown, QStringList{u"found 0.2.0 over 0.1.0"_s}, 30000);
            QVERIFY(!r.updater->canCheck());
            r.window.pendingReply(UpdateChoice::Dismiss);
            // Only an offer that was shown brings a choice, so the expected list grows by one
            // entry for these rows.
            events << u"chose dismiss"_s;
        }
        r.runSession();
        QCOMPARE(r.delegate.events, events);
        if (!shown)
            QVERIFY(r.window.shown.isEmpty());
    }

    void aSkippedVersionIsOnlyHeldBackFromScheduledChecks()
    {
        Rig r;
        r.window.answer = UpdateChoice::Skip;
        // The delegate would let a scheduled find be shown, so if none is offered below, the skip
        // must be the reason.
        r.delegate.showScheduled = true;
        r.makeUpdater(&r.installation, r.authority.trustingClient());
        r.updater->checkForUpdates();
        r.runSession();
        QCOMPARE(r.delegate.events.last(), u"chose skip"_s);

        r.delegate.events.clear();
        r.updater->setAutomaticChecks(true);
        r.reachNextCheck();
        // The scheduled check treats the skipped 0.2.0 as no update at all; the check on command
        // below offers it again.
        QCOMPARE(r.delegate.events, QStringList{u"none"_s});

        r.delegate.events.clear();
        r.window.answer = UpdateChoice::Dismiss;
        r.updater->checkForUpdates();
        r.runSession();
        QCOMPARE(r.delegate.events, (QStringList{u"proceed? 0.2.0 on command"_s, u"found 0.2.0"_s,
                                                 u"chose dismiss"_s}));
    }

    void oneSessionAtATime()
    {
        Rig r;
        r.window.answer.reset();
        r.makeUpdater(&r.installation, r.authority.trustingClient());
        QSignalSpy can(r.updater.get(), &Updater::canCheckChanged);
        r.updater->checkForUpdates();
        // Ignored, as is the call made while the offer is open: the feed is read once and
        // canCheckChanged is sent once.
        r.updater->checkForUpdates();
        // Two entries, "checking" and the offer, mean that the session now waits for the user.
        QTRY_COMPARE_WITH_TIMEOUT(r.window.shown.size(), 2, 30000);
        r.updater->checkForUpdates();
        QCOMPARE(r.feedReads(), 1);
        QCOMPARE(can.count(), 1);
        QCOMPARE(can.first().first().toBool(), false);
        // Called directly, so the session must end within the reply; no event loop runs before
        // canCheck() is tested.
        r.window.pendingReply(UpdateChoice::Dismiss);
        QVERIFY(r.updater->canCheck());
        QCOMPARE(can.count(), 2);
        QCOMPARE(r.window.shown, (QStringList{u"checking"_s, u"found 0.2.0 over 0.1.0"_s, u"dismissed"_s}));
    }

    void closingTheWindowCancelsTheDownload()
    {
        Rig r;
        r.window.answer.reset();
        r.makeUpdater(&r.installation, r.authority.trustingClient());
        r.updater->checkForUpdates();
        // pendingReply is set when the offer is shown, so this waits for the feed to be read.
        QTRY_VERIFY_WITH_TIMEOUT(bool(r.window.pendingReply), 30000);
        r.window.pendingReply(UpdateChoice::Install);
        // The download is shown within the reply, before any data can have arrived, so the cancel
        // below is sure to fall into it.
        QCOMPARE(r.window.shown.last(), u"downloading"_s);
        // The callback the service gave through setCancel(). It must end the session at once, and
        // the update must not get as far as asking for a relaunch.
        r.window.cancel();
        QVERIFY(r.updater->canCheck());
        QVERIFY(!r.delegate.events.contains(u"relaunch?"_s));
    }
};

QTEST_GUILESS_MAIN(TestFeedUpdaterSchedule)
#include "tst_feedupdater_schedule.moc"
