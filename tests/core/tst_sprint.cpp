/*
 * Checks the three kinds of sprint: words written, time on the clock, and minutes of writing. Each
 * test builds a Sprint through its factory functions or from JSON, then asks for its menu bar
 * text, whether it is done, or its JSON form. Word count, writing minutes, time and day are all
 * passed in, so the results don't depend on the machine's clock or time zone. The JSON tests fix
 * the stored format, both what is written and what is refused.
 */
#include "Sprint.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
const QString T = u"20250114"_s;
const QString Y = u"20250113"_s;
// This moment falls on day T. Tests that pass T as today see a current sprint, and those built
// with Y see one from the day before.
const QDateTime start(QDate(2025, 1, 14), QTime(14, 0), Qt::UTC);

QJsonValue parse(const QByteArray &json)
{
    // The fragment is wrapped in an object and taken out again. Broken JSON would give an
    // undefined value instead of the case a row describes, so the rows must be well-formed.
    return QJsonDocument::fromJson("{\"v\":" + json + "}").object().value(u"v"_s);
}
} // namespace

class TestSprint : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void constructionRaisesTargetsAndCounts()
    {
        // The target 0 is raised to 1 and the baseline -3 to 0, so a sprint can't start out
        // finished or count from below zero.
        const Sprint words = Sprint::words(0, -3, T);
        QCOMPARE(words.kind, Sprint::Kind(Sprint::Words{1, 0}));
        const Sprint clock = Sprint::minutes(-4, start, T);
        QCOMPARE(std::get<Sprint::Minutes>(clock.kind).total, Count(1));
        QCOMPARE(Sprint::writingMinutes(0, T).kind, Sprint::Kind(Sprint::WritingMinutes{1, std::nullopt}));
        QVERIFY(words.isWords() && words.needsCount() && !words.needsMinutes() && !words.isClock());
        QVERIFY(clock.isClock() && !clock.needsCount());
        QVERIFY(Sprint::writingMinutes(5, T).needsMinutes());
    }

    void clockSprint_data()
    {
        QTest::addColumn<qint64>("msecsAfterStart");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("done");
        QTest::newRow("at start") << qint64(0) << u"25:00"_s << false;
        // 20:55 is 1255 seconds, which leaves 245 of the 1500: 4:05. Seconds are padded to two
        // digits, minutes are not.
        QTest::newRow("4:05 left") << qint64((20 * 60 + 55) * 1000) << u"4:05"_s << false;
        // The remaining time is rounded up, so 0:00 doesn't appear while the sprint is still
        // running.
        QTest::newRow("0.2 s before the end") << qint64(1500 * 1000 - 200) << u"0:01"_s << false;
        QTest::newRow("at the end") << qint64(1500 * 1000) << u"0:00"_s << true;
        QTest::newRow("after the end") << qint64(1600 * 1000) << u"0:00"_s << true;
    }
    void clockSprint()
    {
        QFETCH(qint64, msecsAfterStart);
        QFETCH(QString, text);
        QFETCH(bool, done);
        const Sprint s = Sprint::minutes(25, start, T);
        QCOMPARE(start.secsTo(std::get<Sprint::Minutes>(s.kind).endsAt), 1500);
        const QDateTime at = start.addMSecs(msecsAfterStart);
        QCOMPARE(s.menuBarText(0, 0, at), text);
        QCOMPARE(s.isDone(0, 0, at, T), done);
    }

    void longClockSprintText()
    {
        // Minutes aren't carried over into hours.
        QCOMPARE(Sprint::minutes(125, start, T).menuBarText(0, 0, start), u"125:00"_s);
    }

    void wordsSprint()
    {
        const Sprint s = Sprint::words(200, 350, T);
        // 300 words is below the baseline of 350, as after deleting text, and shows 0, not -50. At
        // 420 the progress is 420 - 350 = 70, and 350 + 200 = 550 is the first count that
        // finishes.
        QCOMPARE(s.menuBarText(300, 0, start), u"0/200"_s);
        QCOMPARE(s.menuBarText(420, 0, start), u"70/200"_s);
        QVERIFY(!s.isDone(549, 0, start, T));
        QVERIFY(s.isDone(550, 0, start, T));
    }

    void writingMinutesSprint()
    {
        const Sprint s = Sprint::writingMinutes(15, T);
        // Until a baseline is set, progress stays 0 and the sprint can't finish, however many
        // minutes are passed in.
        QCOMPARE(s.menuBarText(0, 100, start), u"0/15m"_s);
        QVERIFY(!s.isDone(0, 100000, start, T));

        // settingBaseline returns a changed copy and leaves s as it was. From 12, a count of 15
        // shows 3, 26 is one minute short, and 27 reaches the target of 15.
        const Sprint based = s.settingBaseline(12);
        QCOMPARE(based.menuBarText(0, 15, start), u"3/15m"_s);
        QVERIFY(!based.isDone(0, 26, start, T));
        QVERIFY(based.isDone(0, 27, start, T));
        QCOMPARE(based.settingBaseline(40), based); // a set baseline stays
        QCOMPARE(std::get<Sprint::WritingMinutes>(s.settingBaseline(-3).kind).baseline, Count(0));

        const Sprint words = Sprint::words(5, 1, T);
        // Only the writing minutes kind takes a baseline this way. A words sprint comes back
        // unchanged.
        QCOMPARE(words.settingBaseline(9), words);
    }

    void aSprintOfAnotherDayIsDone()
    {
        // None of the three has any progress. The day alone ends them.
        QVERIFY(Sprint::words(1000, 0, Y).isDone(0, 0, start, T));
        QVERIFY(Sprint::minutes(600, start, Y).isDone(0, 0, start, T));
        QVERIFY(Sprint::writingMinutes(10, Y).isDone(0, 0, start, T));
    }

    void jsonRoundTrip_data()
    {
        QTest::addColumn<int>("which");
        // The numbers index the array in jsonRoundTrip, so rows and array entries must be added in
        // step.
        QTest::newRow("words") << 0;
        QTest::newRow("minutes, fractional end") << 1;
        QTest::newRow("writing minutes, no baseline") << 2;
        QTest::newRow("writing minutes, baseline") << 3;
    }
    void jsonRoundTrip()
    {
        QFETCH(int, which);
        // A fraction such as .123 has no exact binary form, so reading the end back has to land on
        // the same millisecond for the sprints to be equal.
        const QDateTime fractional = start.addMSecs(123);
        const Sprint sprints[] = {Sprint::words(200, 350, T), Sprint::minutes(25, fractional, T),
                                  Sprint::writingMinutes(15, T), Sprint::writingMinutes(15, T).settingBaseline(4)};
        const Sprint &s = sprints[which];
        const QByteArray bytes = QJsonDocument(s.toJson()).toJson(QJsonDocument::Compact);
        QCOMPARE(Sprint::fromJson(QJsonDocument::fromJson(bytes).object()), s);
    }

    void endsAtIsSecondsSince2001()
    {
        const QDateTime end(QDate(2001, 1, 1), QTime(0, 0, 10, 500), Qt::UTC);
        // Filled in directly, because Sprint::minutes would work out the end from a start time.
        const Sprint s{T, Sprint::Minutes{25, end}};
        const QJsonObject inner = s.toJson()[u"kind"_s].toObject()[u"minutes"_s].toObject();
        QCOMPARE(inner[u"endsAt"_s].toDouble(), 10.5);
        // Just the kind in use is written, since a second one makes the object unreadable. A
        // missing baseline is left out too.
        QVERIFY(!s.toJson()[u"kind"_s].toObject().contains(u"writingMinutes"_s));
        QVERIFY(!Sprint::writingMinutes(3, T).toJson()[u"kind"_s].toObject()[u"writingMinutes"_s].toObject().contains(
            u"baseline"_s));
    }

    void decodeFailures_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("no day") << R"({"kind":{"words":{"target":1,"baseline":0}}})"_ba;
        QTest::newRow("no kind") << R"({"day":"20250114"})"_ba;
        QTest::newRow("two cases") << R"({"day":"1","kind":{"words":{"target":1,"baseline":0},"minutes":{"total":1,"endsAt":1}}})"_ba;
        QTest::newRow("no case") << R"({"day":"1","kind":{}})"_ba;
        QTest::newRow("unknown case") << R"({"day":"1","kind":{"pages":{"target":1}}})"_ba;
        // A words sprint must have its baseline. For writing minutes it may be absent, but if
        // present it has to be a number.
        QTest::newRow("missing baseline") << R"({"day":"1","kind":{"words":{"target":1}}})"_ba;
        QTest::newRow("fractional target") << R"({"day":"1","kind":{"words":{"target":1.5,"baseline":0}}})"_ba;
        QTest::newRow("text total") << R"({"day":"1","kind":{"minutes":{"total":"25","endsAt":1}}})"_ba;
        QTest::newRow("missing endsAt") << R"({"day":"1","kind":{"minutes":{"total":25}}})"_ba;
        // 1e300 is a valid JSON number but far too large for a 64-bit count of milliseconds. Its
        // range must be checked before it is converted.
        QTest::newRow("endsAt beyond any date") << R"({"day":"1","kind":{"minutes":{"total":25,"endsAt":1e300}}})"_ba;
        QTest::newRow("day as number") << R"({"day":20250114,"kind":{"writingMinutes":{"target":3}}})"_ba;
        QTest::newRow("wrong baseline type") << R"({"day":"1","kind":{"writingMinutes":{"target":3,"baseline":"2"}}})"_ba;
        QTest::newRow("case not an object") << R"({"day":"1","kind":{"writingMinutes":3}})"_ba;
    }
    void decodeFailures()
    {
        QFETCH(QByteArray, json);
        QVERIFY(!Sprint::fromJson(parse(json)).has_value());
    }
};

QTEST_APPLESS_MAIN(TestSprint)
#include "tst_sprint.moc"
