/*
 * Runs a day's blocking record through its operations with today fixed at T, then compares the
 * whole record and whether it is active on T. Start and stop marks are kept as day strings and
 * count on the day they name, so a mark left from Y changes nothing on T. The JSON tests wrap
 * hand-written text in an object, decode it, and send what decodes through toJson and back.
 */
#include "BlockingDay.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;
Q_DECLARE_METATYPE(BlockingDay)

namespace {
// Y is the day before T. Passing both in as plain strings keeps the clock out of the tests.
const QString T = u"20250114"_s;
const QString Y = u"20250113"_s;

// Arguments left out stay absent: day(true, {}, T) has the flag and a stop mark but no start mark.
BlockingDay day(bool alwaysOn, std::optional<QString> started = {}, std::optional<QString> stopped = {})
{
    return BlockingDay{alwaysOn, std::move(started), std::move(stopped)};
}
} // namespace

class TestBlockingDay : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void operations_data()
    {
        QTest::addColumn<BlockingDay>("before");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<BlockingDay>("after");
        QTest::addColumn<bool>("active");
        QTest::newRow("start") << day(false) << u"start"_s << day(false, T) << true;
        QTest::newRow("stop a started day") << day(false, T) << u"stop"_s << day(false) << false;
        QTest::newRow("stop Always on") << day(true) << u"stop"_s << day(true, {}, T) << false;
        QTest::newRow("stop twice") << day(true, {}, T) << u"stop"_s << day(true, {}, T) << false;
        QTest::newRow("start lifts a stop") << day(true, {}, T) << u"start"_s << day(true, T) << true;
        QTest::newRow("Always on lifts a stop") << day(true, {}, T) << u"alwaysOn"_s << day(true) << true;
        // The day was active through the flag alone, so clearing the flag has to write T as the
        // started day or blocking would end at once.
        QTest::newRow("Always on off keeps today") << day(true) << u"alwaysOff"_s << day(false, T) << true;
        QTest::newRow("Always on off when stopped") << day(true, {}, T) << u"alwaysOff"_s << day(false, {}, T) << false;
        // Without the flag, removing the start mark is enough to end the day, so the old stop mark
        // Y stays and T is not written.
        QTest::newRow("stop without Always on keeps an old stop")
            << day(false, T, Y) << u"stop"_s << day(false, {}, Y) << false;
        // No branch in operations() matches "none", so the record stays as it was and the row
        // tests isActive by itself.
        QTest::newRow("stop of an earlier day") << day(true, {}, Y) << u"none"_s << day(true, {}, Y) << true;
        QTest::newRow("started yesterday") << day(false, Y) << u"none"_s << day(false, Y) << false;
    }
    void operations()
    {
        QFETCH(BlockingDay, before);
        QFETCH(QString, operation);
        QFETCH(BlockingDay, after);
        QFETCH(bool, active);
        BlockingDay d = before;
        if (operation == "start"_L1)
            d.start(T);
        else if (operation == "stop"_L1)
            d.stop(T);
        else if (operation == "alwaysOn"_L1)
            d.setAlwaysOn(true, T);
        else if (operation == "alwaysOff"_L1)
            d.setAlwaysOn(false, T);
        QCOMPARE(d, after);
        QCOMPARE(d.isActive(T), active);
    }

    void json_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<BlockingDay>("expected");
        QTest::newRow("full") << R"({"alwaysOn":true,"startedDay":"20250114","stoppedDay":"20250113"})"_ba << true
                              << day(true, T, Y);
        QTest::newRow("extra keys ignored") << R"({"alwaysOn":false,"colour":"red"})"_ba << true << day(false);
        QTest::newRow("null day is absent") << R"({"alwaysOn":false,"startedDay":null})"_ba << true << day(false);
        // The expected record in a failing row is filler: json() compares it only when decodes is
        // true.
        QTest::newRow("no alwaysOn") << R"({"startedDay":"20250114"})"_ba << false << BlockingDay{};
        QTest::newRow("alwaysOn wrong type") << R"({"alwaysOn":1})"_ba << false << BlockingDay{};
        QTest::newRow("day wrong type") << R"({"alwaysOn":true,"stoppedDay":20250114})"_ba << false << BlockingDay{};
        QTest::newRow("not an object") << "[true]"_ba << false << BlockingDay{};
    }
    void json()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, decodes);
        QFETCH(BlockingDay, expected);
        // Wrapping the text under "v" lets an object and a bare array reach fromJson by the same
        // path, as a QJsonValue.
        const QJsonValue value = QJsonDocument::fromJson("{\"v\":" + json + "}").object().value(u"v"_s);
        const auto decoded = BlockingDay::fromJson(value);
        QCOMPARE(decoded.has_value(), decodes);
        if (decodes) {
            QCOMPARE(*decoded, expected);
            QCOMPARE(BlockingDay::fromJson(decoded->toJson()), decoded); // round trip
        }
    }

    void encodingLeavesAbsentDaysOut()
    {
        QCOMPARE(day(false).toJson().keys(), QStringList{u"alwaysOn"_s});
    }
};

QTEST_APPLESS_MAIN(TestBlockingDay)
#include "tst_blockingday.moc"
