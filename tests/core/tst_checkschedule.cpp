/*
 * Checks when the next request may go out, with each instant passed in rather than read from the
 * clock. recordAttempt and recordTooSoon store limits; earliest, canCheck and nextBackgroundCheck
 * work out their answers from them. The later limit wins, and once the goal is met the background
 * check waits until just after the next local midnight.
 */
#include "CheckSchedule.h"

#include <QTest>

namespace {
// Must be defined above t, whose initializer calls local() and so needs the zone already built.
const QTimeZone ny("America/New_York");
QDateTime local(int y, int m, int d, int h, int min, int s)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s), ny);
}
const QDateTime t = local(2025, 1, 14, 12, 0, 0);
} // namespace

class TestCheckSchedule : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyScheduleAllowsAnything()
    {
        const CheckSchedule s;
        QCOMPARE(s.earliest(t), t);
        QVERIFY(s.canCheck(t));
    }

    void minimumInterval()
    {
        CheckSchedule s;
        s.recordAttempt(t);
        // The gap is 15 seconds with the end included: 14.9 is too early, exactly 15 is allowed.
        QVERIFY(!s.canCheck(t.addMSecs(14900)));
        QVERIFY(s.canCheck(t.addSecs(15)));
        QCOMPARE(s.earliest(t.addSecs(3)), t.addSecs(15));
    }

    void refusalHoldsWhateverTheLastAttempt()
    {
        CheckSchedule s;
        s.recordAttempt(t);
        // The refusal runs to t+120 and outlasts the attempt's t+15. After the attempt at t+200 it
        // has expired, so t+215 counts. The 2.5 second refusal at t+300 keeps its fraction and
        // ends at t+302.5.
        s.recordTooSoon(120, t);
        QCOMPARE(s.earliest(t.addSecs(10)), t.addSecs(120));
        s.recordAttempt(t.addSecs(200));
        QCOMPARE(s.earliest(t.addSecs(201)), t.addSecs(215));
        s.recordTooSoon(2.5, t.addSecs(300));
        QCOMPARE(s.earliest(t.addSecs(300)), t.addMSecs(302500));
    }

    void absurdDelaySaturates()
    {
        CheckSchedule s;
        // In milliseconds this delay is far beyond 64 bits, so it must be capped before it is
        // added to a date.
        s.recordTooSoon(1e300, t);
        QVERIFY(s.notBefore->isValid());
        QVERIFY(*s.notBefore > t.addYears(1000));
    }

    void background_data()
    {
        QTest::addColumn<bool>("goalMet");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("attemptSecondsAgo"); // -1: none
        QTest::addColumn<double>("refusal");        // 0: none
        QTest::addColumn<QDateTime>("expected");
        const QDateTime noon = local(2025, 1, 14, 12, 0, 0);
        // The attempt 5 seconds ago would allow a check in 10, but the background pace of 60
        // seconds is later and decides.
        QTest::newRow("goal open") << false << noon << 5 << 0.0 << noon.addSecs(60);
        QTest::newRow("goal open, refusal") << false << noon << 5 << 300.0 << noon.addSecs(300);
        QTest::newRow("goal met before midnight")
            << true << local(2025, 1, 14, 23, 59, 58) << -1 << 0.0 << local(2025, 1, 15, 0, 0, 5);
        // The attempt's limit ends at 00:00:17, yet the wait goes on to the midnight that follows.
        QTest::newRow("goal met just after midnight")
            << true << local(2025, 1, 14, 0, 0, 2) << 0 << 0.0 << local(2025, 1, 15, 0, 0, 5);
        QTest::newRow("clocks go forward")
            << true << local(2024, 3, 9, 23, 0, 0) << -1 << 0.0 << local(2024, 3, 10, 0, 0, 5);
        // This day has 23 hours, so counting 24 from its start would give 01:00 on the 11th; in
        // November the same sum would fall an hour short.
        QTest::newRow("night clocks go forward")
            << true << local(2024, 3, 10, 12, 0, 0) << -1 << 0.0 << local(2024, 3, 11, 0, 0, 5);
        QTest::newRow("night clocks go back")
            << true << local(2024, 11, 3, 12, 0, 0) << -1 << 0.0 << local(2024, 11, 4, 0, 0, 5);
    }
    void background()
    {
        QFETCH(bool, goalMet);
        QFETCH(QDateTime, now);
        QFETCH(int, attemptSecondsAgo);
        QFETCH(double, refusal);
        QFETCH(QDateTime, expected);
        CheckSchedule s;
        if (attemptSecondsAgo >= 0)
            s.recordAttempt(now.addSecs(-attemptSecondsAgo));
        if (refusal > 0)
            s.recordTooSoon(refusal, now);
        QCOMPARE(s.nextBackgroundCheck(goalMet, now, ny), expected);
    }
};

QTEST_APPLESS_MAIN(TestCheckSchedule)
#include "tst_checkschedule.moc"
