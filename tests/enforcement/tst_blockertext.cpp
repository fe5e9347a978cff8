/*
 * Checks the wording of an app warning: the title, the line that says what comes first, and the
 * detail for a browser whose tabs can't be read. The functions get what they need as arguments,
 * the time included, so each row has one fixed answer. For the middle line a sprint wins over the
 * goal's unit, and the unit counts only when there is no sprint.
 */
#include "enforcement/BlockerText.h"

#include <QTest>

using namespace Qt::StringLiterals;
// Lets the optionals be stored in the test table, which keeps its values by meta type.
Q_DECLARE_METATYPE(std::optional<Sprint>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
// A fixed time that the sprints are placed around and that is also passed to firstThen, so the
// seconds left don't depend on the real clock.
const QDateTime now(QDate(2025, 1, 14), QTime(14, 0), Qt::UTC);
const QString T = u"20250114"_s;
} // namespace

// The texts of an app warning.
class TestBlockerText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstThen_data()
    {
        QTest::addColumn<std::optional<Sprint>>("sprint");
        QTest::addColumn<std::optional<QString>>("unit");
        QTest::addColumn<QString>("line");
        const std::optional<Sprint> noSprint;
        // Returns an optional because the table checks each value against its column's type; a
        // bare QString would not pass as std::optional<QString>.
        const auto unit = [](const char *u) { return std::optional(QString::fromLatin1(u)); };
        // Four minutes and five seconds to go.
        const auto clock = std::optional(Sprint::minutes(25, now.addSecs(245 - 25 * 60), T));

        QTest::newRow("words goal") << noSprint << unit("words") << u"Words first, then Slack."_s;
        QTest::newRow("minutes goal") << noSprint << unit("minutes") << u"Writing time first, then Slack."_s;
        QTest::newRow("no progress") << noSprint << std::optional<QString>() << u"Words first, then Slack."_s;
        // The unit is compared exactly, so "Minutes" isn't "minutes" and gets the words line, as a
        // missing or unknown unit does.
        QTest::newRow("unit in capitals") << noSprint << unit("Minutes") << u"Words first, then Slack."_s;
        QTest::newRow("another unit") << noSprint << unit("pages") << u"Words first, then Slack."_s;
        QTest::newRow("clock sprint") << clock << std::optional<QString>() << u"Sprint first: 4:05 left."_s;
        QTest::newRow("clock sprint, minutes goal") << clock << unit("minutes") << u"Sprint first: 4:05 left."_s;
        // Minutes are not carried over into hours: 125 minutes give 125:00, not 2:05:00.
        QTest::newRow("clock sprint, long") << std::optional(Sprint::minutes(125, now, T)) << std::optional<QString>()
                                            << u"Sprint first: 125:00 left."_s;
        // One minute long and started 90 seconds ago, so 30 seconds over; the time left stops at
        // 0:00 rather than turning negative.
        QTest::newRow("clock sprint, over")
            << std::optional(Sprint::minutes(1, now.addSecs(-90), T)) << std::optional<QString>()
            << u"Sprint first: 0:00 left."_s;
        // Neither this sprint nor the next has an end time, so the line names the app instead of a
        // countdown.
        QTest::newRow("words sprint") << std::optional(Sprint::words(200, 100, T)) << unit("words")
                                      << u"Sprint first, then Slack."_s;
        QTest::newRow("writing sprint") << std::optional(Sprint::writingMinutes(15, T).settingBaseline(3))
                                        << unit("minutes") << u"Sprint first, then Slack."_s;
    }
    void firstThen()
    {
        QFETCH(std::optional<Sprint>, sprint);
        QFETCH(std::optional<QString>, unit);
        QFETCH(QString, line);
        QCOMPARE(BlockerText::firstThen(u"Slack"_s, sprint, unit, now), line);
    }

    void title_data()
    {
        QTest::addColumn<QString>("app");
        QTest::addColumn<QString>("title");
        QTest::newRow("name") << u"Slack"_s << u"Slack is blocked"_s;
        QTest::newRow("an id for a name") << u"com.valvesoftware.steam"_s << u"com.valvesoftware.steam is blocked"_s;
        // A name may look like a format string. QString::arg fills the lowest place marker it
        // finds, so a name put in too early could have its own %1 replaced by a later argument.
        QTest::newRow("a placeholder in the name") << u"Notes %1 %2"_s << u"Notes %1 %2 is blocked"_s;
    }
    void title()
    {
        QFETCH(QString, app);
        QFETCH(QString, title);
        QCOMPARE(BlockerText::title(app), title);
    }

    void permissionDetail_data()
    {
        QTest::addColumn<QString>("app");
        QTest::addColumn<QString>("detail");
        QTest::newRow("Firefox")
            << u"Firefox"_s
            << u"Inkfence isn't allowed to see Firefox's tabs, so it can't block just the sites you chose and has to "
               u"close the whole browser until you reach your goal. To write in Firefox, add the Inkfence extension "
               u"to Firefox, or use another browser."_s;
        // The name stands in the text three times, and the "%2" inside it must come out untouched
        // at each place.
        QTest::newRow("a placeholder in the name")
            << u"Web %2"_s
            << u"Inkfence isn't allowed to see Web %2's tabs, so it can't block just the sites you chose and has to "
               u"close the whole browser until you reach your goal. To write in Web %2, add the Inkfence extension "
               u"to Web %2, or use another browser."_s;
    }
    void permissionDetail()
    {
        QFETCH(QString, app);
        QFETCH(QString, detail);
        QCOMPARE(BlockerText::permissionDetail(app), detail);
    }
};

QTEST_APPLESS_MAIN(TestBlockerText)
#include "tst_blockertext.moc"
