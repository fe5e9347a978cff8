/*
 * Tests the conversion of an instant into a local day key of eight digits, and the search for the
 * instant at which the next local day begins. Both take the time zone as an argument, so the
 * results don't depend on the machine's own zone. Most of the rows sit at clock changes, where a
 * day isn't 24 hours long or where midnight is missing or comes twice.
 */
#include "DayKey.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestDayKey : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void of_data()
    {
        QTest::addColumn<QDateTime>("instant");
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("key");
        const auto utc = [](int y, int m, int d, int h, int min) {
            return QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC);
        };
        QTest::newRow("plain") << utc(2025, 1, 14, 12, 0) << QByteArray("UTC") << u"20250114"_s;
        QTest::newRow("first of March") << utc(2024, 3, 1, 0, 0) << QByteArray("UTC") << u"20240301"_s;
        // The year is padded to four digits, so keys have the same width and sort as text in date
        // order.
        QTest::newRow("year padded") << utc(999, 12, 31, 12, 0) << QByteArray("UTC") << u"09991231"_s;
        // 03:30 UTC is still the evening before in New York.
        QTest::newRow("local day, not UTC day")
            << utc(2025, 1, 15, 3, 30) << QByteArray("America/New_York") << u"20250114"_s;
        // Tokyo is nine hours ahead, so 23:30 UTC is already 08:30 on the 15th there.
        QTest::newRow("east of UTC") << utc(2025, 1, 14, 23, 30) << QByteArray("Asia/Tokyo") << u"20250115"_s;
    }
    void of()
    {
        QFETCH(QDateTime, instant);
        QFETCH(QByteArray, zone);
        QFETCH(QString, key);
        QCOMPARE(DayKey::of(instant, QTimeZone(zone)), key);
    }

    void nextMidnight_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("after");    // local wall time in `zone`
        QTest::addColumn<QDateTime>("expected"); // local wall time in `zone`
        const auto at = [](const char *zone, int y, int m, int d, int h, int min, int s) {
            return QDateTime(QDate(y, m, d), QTime(h, min, s), QTimeZone(zone));
        };
        QTest::newRow("one second before") << QByteArray("UTC") << at("UTC", 2025, 1, 14, 23, 59, 59)
                                           << at("UTC", 2025, 1, 15, 0, 0, 0);
        // The result is strictly later than the argument: midnight itself leads to the following
        // one, so a timer set from it can't fire again at once.
        QTest::newRow("at midnight") << QByteArray("UTC") << at("UTC", 2025, 1, 14, 0, 0, 0)
                                     << at("UTC", 2025, 1, 15, 0, 0, 0);
        QTest::newRow("spring forward")
            << QByteArray("America/New_York") << at("America/New_York", 2024, 3, 10, 0, 0, 0)
            << at("America/New_York", 2024, 3, 11, 0, 0, 0);
        // This day lasts 25 hours. Adding 24 to its start would give 23:00 on the same day.
        QTest::newRow("fall back") << QByteArray("America/New_York") << at("America/New_York", 2024, 11, 3, 0, 0, 0)
                                   << at("America/New_York", 2024, 11, 4, 0, 0, 0);
        // São Paulo's clocks jumped from 00:00 to 01:00: that day began at 01:00.
        QTest::newRow("midnight inside a gap")
            << QByteArray("America/Sao_Paulo") << at("America/Sao_Paulo", 2018, 11, 3, 12, 0, 0)
            << at("America/Sao_Paulo", 2018, 11, 4, 1, 0, 0);
        // Havana's clocks went back from 01:00 to 00:00: 00:00 came twice
        // (04:00 and 05:00 UTC), and the day began at the first.
        const auto utc = [](int d, int h, int min) { return QDateTime(QDate(2024, 11, d), QTime(h, min), Qt::UTC); };
        // Noon on the 2nd in Havana, four hours behind UTC. The 3rd begins at 04:00 UTC, the first
        // of the two midnights.
        QTest::newRow("midnight happens twice") << QByteArray("America/Havana") << utc(2, 16, 0) << utc(3, 4, 0);
        // 04:30 UTC is 00:30 on the first pass. The second 00:00, at 05:00 UTC, still belongs to
        // the 3rd, so the answer is the start of the 4th, by then five hours behind UTC.
        QTest::newRow("between the two midnights") << QByteArray("America/Havana") << utc(3, 4, 30) << utc(4, 5, 0);
        QTest::newRow("after the second midnight") << QByteArray("America/Havana") << utc(3, 5, 0) << utc(4, 5, 0);
    }
    void nextMidnight()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, after);
        QFETCH(QDateTime, expected);
        // QDateTime equality compares instants, so an expected value in UTC matches a result given
        // in the local zone.
        QCOMPARE(DayKey::nextMidnight(after, QTimeZone(zone)), expected);
    }

    void dayLengthFollowsTheClockChange_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<qint64>("hours");
        QTest::newRow("23-hour day") << QDate(2024, 3, 10) << qint64(23);
        QTest::newRow("25-hour day") << QDate(2024, 11, 3) << qint64(25);
        QTest::newRow("ordinary day") << QDate(2024, 6, 1) << qint64(24);
    }
    void dayLengthFollowsTheClockChange()
    {
        QFETCH(QDate, day);
        QFETCH(qint64, hours);
        const QTimeZone ny("America/New_York");
        const QDateTime start = day.startOfDay(ny);
        // secsTo counts real elapsed seconds, not wall-clock difference: 23 hours give 82800 and
        // 25 give 90000.
        QCOMPARE(start.secsTo(DayKey::nextMidnight(start, ny)), hours * 3600);
    }
};

QTEST_APPLESS_MAIN(TestDayKey)
#include "tst_daykey.moc"
