/*
 * Drives WordStatus through whole check cycles without real time or network. A test sets up the
 * config and token, starts the engine, lets pump() run the queued check, answers it through the
 * fake client, then reads the counts, the error and the time of the next check.
 * EngineFixture::advance() runs the timers that fall due, while clock.advance() moves the time
 * alone, and the tests choose between them on purpose. The number of requests sent is the main
 * evidence, so a request has to be pumped before it is counted and answered before the next can go
 * out.
 */
#include "EngineFixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

// The check cycle on the manual clock: timing, deferral and every reply kind.
class TestWordStatusChecks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The query is compared whole, so this also shows that minutes aren't asked for while there is
    // no minutes goal. The check stays in flight because nothing answers it.
    void launchChecksWithTodaysKeyAndToken()
    {
        EngineFixture f;
        f.startBlockingDay();
        QCOMPARE(f.http.sent.size(), 1);
        QCOMPARE(f.http.lastRequest().url.query(), u"day=20250114"_s);
        QCOMPARE(f.http.lastRequest().header("Authorization"), "Bearer " + EngineFixture::token().toUtf8());
        QVERIFY(f.status->inFlight());
    }

    // The interval runs from the last attempt, not from the request. With the attempt at 0 s and
    // the request at 4 s, the next check is due at 15 s, and the answer in between must not push
    // it out to the usual minute.
    void requestDuringACheckIsPutOffToTheMinimumInterval()
    {
        EngineFixture f;
        f.startBlockingDay();
        // Set by now, since startBlockingDay() has pumped the launch check out.
        const QDateTime attempt = *f.status->schedule().lastAttempt;
        f.clock.advance(4000);
        f.status->requestCheck(true);
        f.pump();
        QCOMPARE(f.http.sent.size(), 1); // no second request while one is out
        QCOMPARE(f.status->deferredUntil(), std::optional(attempt.addSecs(15)));

        f.http.answerWords(f.today(), 10);
        QCOMPARE(f.status->timerFire(), std::optional(attempt.addSecs(15)));
        // 4 s have passed already, so 11 more reach the 15-second mark exactly.
        f.advance(11000);
        QCOMPARE(f.http.sent.size(), 2);
        QCOMPARE(f.clock.now(), attempt.addSecs(15));
    }

    // 10 of 500 words leaves the goal open, which is what keeps the minute timer going.
    void backgroundCheckEveryMinuteWhileTheGoalIsOpen()
    {
        EngineFixture f;
        f.startBlockingDay();
        f.http.answerWords(f.today(), 10);
        QCOMPARE(f.status->timerFire(), std::optional(f.clock.now().addSecs(60)));
        f.advance(60000);
        QCOMPARE(f.http.sent.size(), 2);
    }

    // A 429 is no failure to show and no news about the count. The 500 before it leaves an error
    // and the first answer leaves 120 words, so there is something of each kind that the 429 could
    // wrongly clear or replace.
    void tooSoonMovesTheNextCheckAndNothingElse()
    {
        EngineFixture f;
        f.startBlockingDay();
        f.http.answerWords(f.today(), 120);
        f.advance(60000);
        f.http.answerStatus(500);
        const auto error = f.status->lastError();
        QCOMPARE(error, std::optional(u"Quillstreak answered 500."_s));
        f.advance(60000);
        // Separates sending from arrival. The wait of 120 s runs from the arrival; counted from
        // the sending it would end 1.5 s earlier and the last check would fail.
        f.clock.advance(1500);
        f.http.answerStatus(429, {}, u"120"_s);
        const QDateTime arrived = f.clock.now();
        QCOMPARE(f.status->lastError(), error);
        QCOMPARE(f.status->todayWords(), Count(120));
        QCOMPARE(f.status->timerFire(), std::optional(arrived.addSecs(120)));
    }

    // A 401 drops the token, the count and the timer together, but leaves a message that tells the
    // user to sign in again.
    void signedOutForgetsAndStopsChecking()
    {
        EngineFixture f;
        f.startBlockingDay();
        f.http.answerWords(f.today(), 300);
        f.advance(60000);
        f.http.answerStatus(401);
        QCOMPARE(f.status->lastError(), std::optional(u"Signed out of Quillstreak. Sign in again."_s));
        QVERIFY(!f.status->isSignedIn());
        QCOMPARE(f.status->todayWords(), Count(0));
        QVERIFY(!f.tokens.read(FocusServer::production()));
        QVERIFY(!f.status->timerFire());
        // Even a forced request sends nothing without a token, and an hour of running timers
        // brings no retry: the two requests are the launch check and the refused one.
        f.status->requestCheck(true);
        f.advance(3600 * 1000);
        QCOMPARE(f.http.sent.size(), 2);
    }

    void failuresKeepTheCountsAndSetTheMessage_data()
    {
        QTest::addColumn<int>("kind"); // 0 transport, 1 no HTTP, 2 bad day
        QTest::addColumn<QString>("message");
        QTest::newRow("transport") << 0 << u"Connection refused"_s;
        QTest::newRow("no HTTP reply") << 1 << u"No reply from Quillstreak."_s;
        QTest::newRow("bad day") << 2 << u"Quillstreak didn't accept this computer's date. Check the clock."_s;
    }
    // Each failure follows a good answer of 42 words, so the test can tell keeping the count from
    // never having had one. The next good answer must clear the message.
    void failuresKeepTheCountsAndSetTheMessage()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        EngineFixture f;
        f.startBlockingDay();
        f.http.answerWords(f.today(), 42);
        f.advance(60000);
        HttpResult r;
        r.kind = kind == 0 ? HttpResult::Kind::TransportFailure : HttpResult::Kind::NoHttpReply;
        // Set on every row, though just the transport row expects to see it. The other two have
        // fixed messages that must win over this text.
        r.error = u"Connection refused"_s;
        // The bad day is a real reply, recognised by its status 400, so the kind set above is
        // replaced.
        if (kind == 2) {
            r.kind = HttpResult::Kind::Reply;
            r.status = 400;
        }
        f.http.answer(r);
        QCOMPARE(f.status->lastError(), std::optional(message));
        QCOMPARE(f.status->todayWords(), Count(42));
        QCOMPARE(f.status->timerFire(), std::optional(f.clock.now().addSecs(60))); // retried on schedule
        f.advance(60000);
        f.http.answerWords(f.today(), 50);
        QVERIFY(!f.status->lastError());
    }

    // An answer without minutes must not leave yesterday's 25 standing under the new day. The
    // minutes goal of 30 is what adds minutes=1 to the query.
    void newDayWithoutMinutesResetsTheMinutes()
    {
        EngineFixture f(QDateTime(QDate(2025, 1, 14), QTime(23, 59, 0), QTimeZone("America/New_York")));
        f.config.update([](Config &c) { c.minutesGoal = 30; });
        f.startBlockingDay();
        QCOMPARE(f.http.lastRequest().url.query(), u"day=20250114&minutes=1"_s);
        f.http.answerWords(f.today(), 400, 25);
        QCOMPARE(f.status->todayMinutes(), Count(25));
        // 400 of 500 words leaves the goal open, so the minute timer set at 23:59:00 falls due at
        // 00:00:00, and today() below already gives the new key.
        f.advance(60000); // past midnight
        f.http.answerWords(f.today(), 7);
        QCOMPARE(f.status->countDay(), u"20250115"_s);
        QCOMPARE(f.status->count(), Count(7));
        QCOMPARE(f.status->minutesCount(), Count(0));
    }

    // Each row gives a start time and the moment the next check is due once the goal is met: five
    // seconds into the next local day.
    void metGoalChecksAgainJustAfterLocalMidnight_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("expected");
        const QTimeZone ny("America/New_York");
        QTest::newRow("ordinary") << QDateTime(QDate(2025, 1, 14), QTime(15, 0), ny)
                                  << QDateTime(QDate(2025, 1, 15), QTime(0, 0, 5), ny);
        // The clocks change at 02:00, after the midnight in question, so the wait is still a plain
        // 2 hours and 5 seconds.
        QTest::newRow("clocks go forward tonight") << QDateTime(QDate(2024, 3, 9), QTime(22, 0), ny)
                                                   << QDateTime(QDate(2024, 3, 10), QTime(0, 0, 5), ny);
        // Adding 24 hours to the start of this day would land at 01:00 on the 11th, an hour late.
        QTest::newRow("23-hour day") << QDateTime(QDate(2024, 3, 10), QTime(9, 0), ny)
                                     << QDateTime(QDate(2024, 3, 11), QTime(0, 0, 5), ny);
        // Here 24 hours from the start of the day would be 23:00 on the same day, and the check
        // would ask about the old day again.
        QTest::newRow("25-hour day") << QDateTime(QDate(2024, 11, 3), QTime(9, 0), ny)
                                     << QDateTime(QDate(2024, 11, 4), QTime(0, 0, 5), ny);
        // 00:00 comes twice tonight in Havana; the check follows the first.
        const QTimeZone havana("America/Havana");
        // Expected in UTC because the local time is ambiguous. The first 00:00 is at UTC-4, so
        // 04:00 UTC; the second comes an hour later, at 05:00 UTC.
        QTest::newRow("midnight happens twice") << QDateTime(QDate(2024, 11, 2), QTime(15, 0), havana)
                                                << QDateTime(QDate(2024, 11, 3), QTime(4, 0, 5), Qt::UTC);
    }
    // 600 words pass the goal of 500, so blocking ends and the minute timer gives way to one check
    // after midnight.
    void metGoalChecksAgainJustAfterLocalMidnight()
    {
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, expected);
        EngineFixture f(start);
        f.startBlockingDay();
        f.http.answerWords(f.today(), 600);
        QVERIFY(!f.status->blocking());
        QCOMPARE(f.status->timerFire(), std::optional(expected.toUTC()));
    }

    // With no block today and no goal to wait for, the launch check is answered and no timer
    // follows it. The sprint then blocks by the clock alone.
    void nothingDependsOnTheCount()
    {
        EngineFixture f;
        f.tokens.save(EngineFixture::token(), FocusServer::production());
        f.status->start(); // forced: runs even though the day is off
        f.pump();
        QCOMPARE(f.http.sent.size(), 1);
        f.http.answerWords(f.today(), 5);
        QVERIFY(!f.status->timerFire());

        f.status->startSprintMinutes(25); // a clock sprint alone keeps no checks going
        // 20 of the sprint's 25 minutes, so it is still running when blocking() is read below.
        f.advance(20 * 60 * 1000);
        QCOMPARE(f.http.sent.size(), 1);
        QVERIFY(f.status->blocking());
    }

    // The force has to be remembered along with the delay. Nothing depends on the count here, so
    // if the flag were lost, the request put off at 4 s would be dropped instead of sent at 15 s.
    // It is used up by that one check: after the answer neither flag nor timer remains.
    void forcedRequestPutOffStaysForced()
    {
        EngineFixture f; // today's block is off: only forced requests check
        f.tokens.save(EngineFixture::token(), FocusServer::production());
        f.status->start();
        f.pump();
        f.http.answerWords(f.today(), 5);
        f.advance(4000);
        f.status->requestCheck(true); // inside 15 seconds: put off
        f.pump();
        QCOMPARE(f.http.sent.size(), 1);
        QVERIFY(f.status->timerFire());
        f.status->requestCheck(false); // an unforced request does not cancel it
        QVERIFY(f.status->timerFire());
        f.advance(11000);
        QCOMPARE(f.http.sent.size(), 2);
        f.http.answerWords(f.today(), 6);
        QVERIFY(!f.status->timerFire());
        QVERIFY(!f.status->forcePending());
    }

    // The counterpart of the test above: with no forced request waiting, an unforced one looks
    // again at whether the count is needed, and takes the timer away once today is stopped.
    void nonForcedRequestCancelsTheTimerWhenNothingDepends()
    {
        EngineFixture f;
        f.startBlockingDay();
        f.http.answerWords(f.today(), 5);
        QVERIFY(f.status->timerFire());
        f.config.stopToday();
        f.status->requestCheck(false);
        QVERIFY(!f.status->timerFire());
    }

    // The baseline is the minutes figure the sprint counts from. It comes with the first answer
    // after the start, so the sprint is saved once without it and once with it, and later answers
    // must not write it again.
    void writingMinutesBaselineIsSetOnceAndSavedOnce()
    {
        EngineFixture f;
        f.startBlockingDay();
        f.http.answerWords(f.today(), 100, 12);
        // Past the 15-second minimum, so the check the sprint forces goes out at once instead of
        // being put off.
        f.advance(20000);
        QSignalSpy saves(&f.config, &ConfigStore::willChange);
        f.status->startSprintWritingMinutes(15);
        f.pump();
        QCOMPARE(saves.count(), 1);
        QVERIFY(f.http.lastRequest().url.query().contains(u"minutes=1"_s)); // forced, with minutes
        // A negative figure is stored as a baseline of 0.
        f.http.answerWords(f.today(), 100, -3);
        QCOMPARE(saves.count(), 2);
        QCOMPARE(std::get<Sprint::WritingMinutes>(f.config.config().sprint->kind).baseline, std::optional<Count>(0));
        f.advance(60000);
        // No third save, and the text reads 14/15m because the sprint counts from 0. A baseline
        // moved to 14 would show no progress.
        f.http.answerWords(f.today(), 100, 14);
        QCOMPARE(saves.count(), 2);
        QCOMPARE(f.status->activeSprint()->menuBarText(100, 14, f.clock.now()), u"14/15m"_s);
    }

    void sprintsSettle_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("words") << u"words"_s << u"You wrote 200 words."_s;
        QTest::newRow("clock") << u"clock"_s << u"25 minutes, done."_s;
        QTest::newRow("writing") << u"writing"_s << u"15 minutes of writing, done."_s;
    }
    // All three kinds start from 350 words and 12 minutes. Each must stay open until its own
    // target is reached, then leave the config and show exactly one panel.
    void sprintsSettle()
    {
        QFETCH(QString, kind);
        QFETCH(QString, subtitle);
        EngineFixture f;
        f.startBlockingDay();
        f.http.answerWords(f.today(), 350, 12);
        f.advance(60000);
        f.http.answerWords(f.today(), 350, 12);
        if (kind == "words"_L1)
            f.status->startSprintWords(200);
        else if (kind == "clock"_L1)
            f.status->startSprintMinutes(25);
        else
            f.status->startSprintWritingMinutes(15);
        f.pump();
        // The last check went out at this same instant, so the one forced by the writing sprint is
        // put off for 15 seconds. Its answer, still 12 minutes, gives the baseline.
        if (kind == "writing"_L1)
            f.advance(15000);
        while (f.http.pendingCount() > 0)
            f.http.answerWords(f.today(), 350, 12);
        // Still running after every answer so far, so it is the step below that ends it.
        QVERIFY(f.status->activeSprint());

        if (kind == "clock"_L1) {
            f.clock.advance(25 * 60 * 1000);
            f.status->settleSprint(); // the menu's ticker does this every second
        } else {
            f.advance(60000);
            // Meets either target exactly: 350 + 200 words and 12 + 15 minutes.
            f.http.answerWords(f.today(), 550, 27);
        }
        QVERIFY(!f.config.config().sprint);
        QCOMPARE(f.panel.shown.size(), 1);
        QCOMPARE(f.panel.shown.first().content.title, u"Sprint complete"_s);
        QCOMPARE(f.panel.shown.first().content.subtitle, subtitle);
        QCOMPARE(f.panel.shown.first().content.tint, ThemeColor::Success);
        QCOMPARE(f.panel.shown.first().duration, 6.0);
    }

    // Started at 23:50 for 30 minutes, the sprint would run to 00:20, but it belongs to its day.
    // At 00:01 it no longer blocks, and settling removes it without the panel a finished sprint
    // gets.
    void sprintOfYesterdayIsSettledSilently()
    {
        EngineFixture f(QDateTime(QDate(2025, 1, 14), QTime(23, 50), QTimeZone("America/New_York")));
        f.config.update([](Config &c) { c.setupComplete = true; });
        f.status->startSprintMinutes(30);
        QVERIFY(f.status->blocking());
        f.clock.advance(11 * 60 * 1000); // midnight ends it
        QVERIFY(!f.status->blocking());
        f.status->settleSprint();
        QVERIFY(!f.config.config().sprint);
        QVERIFY(f.panel.shown.isEmpty());
    }

    // The goal is met, so the check's own timer stands at 00:00:05. The 30 seconds end at
    // 00:00:00, so it is the change of day itself that announces and asks. The launch check is 30
    // seconds old by then, past the minimum interval.
    void midnightAnnouncesAndAsksAgain()
    {
        EngineFixture f(QDateTime(QDate(2025, 1, 14), QTime(23, 59, 30), QTimeZone("America/New_York")));
        f.tokens.save(EngineFixture::token(), FocusServer::production());
        f.config.update([](Config &c) {
            c.setupComplete = true;
            c.blocking.alwaysOn = true;
        });
        f.status->start();
        f.pump();
        f.http.answerWords(f.today(), 900); // met: next check after midnight
        f.announcements = 0;
        f.advance(30000);
        QVERIFY(f.announcements >= 1);
        QCOMPARE(f.http.sent.size(), 2);
        QCOMPARE(f.http.lastRequest().url.query(), u"day=20250115"_s);
    }

    // From 14:00 the clock jumps to 10:00 the next day. The signal alone has to make the engine
    // notice the new day, announce it once and ask for the new count.
    void clockChangePastMidnightCountsAsANewDay()
    {
        EngineFixture f;
        SystemEvents events;
        f.tokens.save(EngineFixture::token(), FocusServer::production());
        f.config.update([](Config &c) {
            c.setupComplete = true;
            c.blocking.alwaysOn = true;
        });
        f.status->start(&events);
        f.pump();
        f.http.answerWords(f.today(), 900);
        f.clock.advance(20 * 3600 * 1000); // the wall clock jumps, no timer fired
        f.announcements = 0;
        Q_EMIT events.clockChanged();
        f.pump();
        QCOMPARE(f.announcements, 1);
        QCOMPARE(f.http.sent.size(), 2);
        // The second check is still unanswered, so the wake's request is put off. It goes out 15
        // seconds after that check rather than after the usual minute.
        Q_EMIT events.woke();
        f.http.answerWords(f.today(), 0);
        f.advance(15000);
        QCOMPARE(f.http.sent.size(), 3); // a wake asks again, inside the schedule
    }
};

// No GUI is needed, but pump() relies on the application object to deliver posted events.
QTEST_GUILESS_MAIN(TestWordStatusChecks)
#include "tst_wordstatus_checks.moc"
