/*
 * Feeds counts to one engine, replaces it through the fixture's restart() and checks what the new
 * one reports before and after the service answers. The config files, token store, fake service
 * and clock belong to the fixture and outlive the engine, which is how anything can carry over.
 */
#include "EngineFixture.h"

#include <QTest>

// A restarted Inkfence blocks from the counts it last heard for today, at
// once, before the writing service has answered.
class TestWordStatusRestart : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void countsKnownAtOnce_data()
    {
        QTest::addColumn<Count>("words");
        QTest::addColumn<Count>("minutes");
        QTest::addColumn<int>("hoursLater");
        QTest::addColumn<bool>("signedOutBetween");
        QTest::addColumn<Count>("wordsAfter");
        QTest::addColumn<Count>("minutesAfter");
        QTest::addColumn<bool>("blocking");

        // 2 p.m. in New York, goals 500 words and 20 minutes.
        QTest::newRow("same day, both open") << Count(300) << Count(5) << 1 << false << Count(300) << Count(5) << true;
        // 600 words meet the goal of 500, but 5 minutes fall short of 20: one open goal is enough
        // to keep blocking.
        QTest::newRow("same day, minutes open") << Count(600) << Count(5) << 1 << false << Count(600) << Count(5) << true;
        QTest::newRow("same day, both met") << Count(600) << Count(25) << 9 << false << Count(600) << Count(25) << false;
        // Nine hours after 2 p.m. is 11 p.m., still the same day; ten is midnight, when the new
        // day starts from zero.
        QTest::newRow("past midnight") << Count(600) << Count(25) << 10 << false << Count(0) << Count(0) << true;
        QTest::newRow("signed out and in again") << Count(600) << Count(25) << 1 << true << Count(0) << Count(0) << true;
    }
    void countsKnownAtOnce()
    {
        QFETCH(Count, words);
        QFETCH(Count, minutes);
        QFETCH(int, hoursLater);
        QFETCH(bool, signedOutBetween);
        QFETCH(Count, wordsAfter);
        QFETCH(Count, minutesAfter);
        QFETCH(bool, blocking);

        EngineFixture f;
        f.config.update([](Config &c) { c.minutesGoal = 20; });
        f.startBlockingDay();
        f.http.answerWords(f.today(), words, minutes);
        QCOMPARE(f.status->todayWords(), words);
        if (signedOutBetween) {
            f.status->signOut();
            f.tokens.save(EngineFixture::token('b'), FocusServer::production());
        }

        f.restart();
        // Moves the clock alone, without running the scheduler, and before start(), which so
        // already sees the later time.
        f.clock.advance(qint64(hoursLater) * 3600 * 1000);
        f.status->start();
        f.pump();
        QVERIFY(f.http.pendingCount() >= 1); // the service is still asked
        QCOMPARE(f.status->todayWords(), wordsAfter);
        QCOMPARE(f.status->todayMinutes(), minutesAfter);
        QCOMPARE(f.status->blocking(), blocking);

        // Its answer wins over what was kept.
        while (f.http.pendingCount() > 1)
            f.http.answerStatus(200); // the sign-out's revoke
        // 42 words and 1 minute are below both goals, so blocking must return even where the kept
        // 600 and 25 had lifted it: the answer replaces higher counts too.
        f.http.answerWords(f.today(), 42, 1);
        QCOMPARE(f.status->todayWords(), Count(42));
        QVERIFY(f.status->blocking());
    }
};

QTEST_GUILESS_MAIN(TestWordStatusRestart)
#include "tst_wordstatus_restart.moc"
