/*
 * Tables of inputs and exact texts for the menu's lines: today's progress, the sprint, the refresh
 * item and the update item. The MenuText functions under test take the time and the zone as
 * arguments where they need them, so a fixed moment makes the results repeatable. Each data
 * function supplies rows to the test of the same name, which makes one call and one comparison. No
 * application object is created.
 */
#include "shell/MenuText.h"

#include <QLocale>
#include <QTimeZone>
#include <QTest>

using namespace Qt::StringLiterals;
// Lets QTest carry these optional types as table columns, which pass through QVariant.
Q_DECLARE_METATYPE(std::optional<Sprint>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
// Tuesday 14:00 UTC; the remaining times and clock times expected below are counted from here.
const QDateTime now(QDate(2025, 1, 14), QTime(14, 0), Qt::UTC);
const QString T = u"20250114"_s;
} // namespace

class TestMenuText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the tests. The expected "5:00 PM" depends on the locale, so the machine's
    // own setting must not show through.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void todayLine_data()
    {
        QTest::addColumn<GoalStage>("stage");
        QTest::addColumn<Count>("goal");
        QTest::addColumn<Count>("minutesGoal");
        QTest::addColumn<QString>("line");
        // A goal of 0 is one that is not set. With a words goal of 500 and a minutes goal of 20,
        // the line also mentions the other goal: what follows while words are counted, or that
        // words are done.
        QTest::newRow("words only") << GoalStage::words(120, 500) << Count(500) << Count(0) << u"120 / 500 words today"_s;
        QTest::newRow("words then minutes") << GoalStage::words(120, 500) << Count(500) << Count(20)
                                            << u"120 / 500 words today \u00b7 then 20 minutes"_s;
        QTest::newRow("minutes after words") << GoalStage::minutes(5, 20) << Count(500) << Count(20)
                                             << u"5 / 20 minutes today \u00b7 words done"_s;
        QTest::newRow("minutes only") << GoalStage::minutes(5, 20) << Count(0) << Count(20) << u"5 / 20 minutes today"_s;
    }
    void todayLine()
    {
        QFETCH(GoalStage, stage);
        QFETCH(Count, goal);
        QFETCH(Count, minutesGoal);
        QFETCH(QString, line);
        QCOMPARE(MenuText::todayLine(stage, goal, minutesGoal), line);
    }

    void sprintStatus_data()
    {
        QTest::addColumn<std::optional<Sprint>>("sprint");
        QTest::addColumn<QString>("line");
        QTest::newRow("none") << std::optional<Sprint>() << QString();
        // Started one second ago: 25:00 less 0:01 leaves 24:59.
        QTest::newRow("clock") << std::optional(Sprint::minutes(25, now.addSecs(-1), T)) << u"Sprint: 24:59 left"_s;
        // No baseline has been set yet, so progress cannot be worked out and the text says that
        // the sprint is starting.
        QTest::newRow("writing, starting") << std::optional(Sprint::writingMinutes(15, T))
                                           << u"Sprint: 15 minutes of writing (starting\u2026)"_s;
        // The test passes 10 writing minutes for today; less the baseline of 2, that makes 8.
        QTest::newRow("writing") << std::optional(Sprint::writingMinutes(15, T).settingBaseline(2))
                                 << u"Sprint: 8 of 15 minutes of writing"_s;
        // The sprint began at 100 words and the test passes 130, so 30 of the 200 are written.
        QTest::newRow("words") << std::optional(Sprint::words(200, 100, T)) << u"Sprint: 30 of 200 words"_s;
    }
    void sprintStatus()
    {
        QFETCH(std::optional<Sprint>, sprint);
        QFETCH(QString, line);
        QCOMPARE(MenuText::sprintStatus(sprint, 130, 10, now), line);
    }

    void refreshTitle_data()
    {
        QTest::addColumn<qint64>("deferredMs"); // -1: none
        QTest::addColumn<qint64>("timerMs");    // -1: none
        QTest::addColumn<QString>("title");
        // A deferred refresh takes precedence over the timer, and part seconds round up: 11.5 s
        // shows as 12s.
        QTest::newRow("deferred") << qint64(11500) << qint64(60000) << u"Refreshing in 12s\u2026"_s;
        QTest::newRow("deferred, passed") << qint64(-1) << qint64(59000) << u"Refresh Now \u00b7 next in 59s"_s;
        // The unit changes at exactly 60 seconds: 59 s is shown in seconds, 60 s as 1m, and 61 s
        // rounds up to 2m.
        QTest::newRow("one minute") << qint64(-1) << qint64(60000) << u"Refresh Now \u00b7 next in 1m"_s;
        QTest::newRow("minutes rounded up") << qint64(-1) << qint64(61000) << u"Refresh Now \u00b7 next in 2m"_s;
        // Three hours after 14:00 is 17:00, shown as a time of day instead of a long count of
        // minutes.
        QTest::newRow("hours away") << qint64(-1) << qint64(3 * 3600 * 1000)
                                    << u"Refresh Now \u00b7 next at 5:00 PM"_s;
        QTest::newRow("nothing armed") << qint64(-1) << qint64(-1) << u"Refresh Now"_s;
    }
    void refreshTitle()
    {
        QFETCH(qint64, deferredMs);
        QFETCH(qint64, timerMs);
        QFETCH(QString, title);
        // A negative number becomes an empty optional, so -1 means no time at all and not a moment
        // before now.
        const auto at = [](qint64 ms) { return ms < 0 ? std::optional<QDateTime>() : std::optional(now.addMSecs(ms)); };
        QCOMPARE(MenuText::refreshTitle(at(deferredMs), at(timerMs), now, QTimeZone("UTC")), title);
    }

    void updateTitle_data()
    {
        QTest::addColumn<bool>("blocking");
        QTest::addColumn<std::optional<QString>>("version");
        QTest::addColumn<QString>("title");
        const std::optional<QString> v(u"0.2.0"_s);
        // Blocking decides the wording first and the known version second. The version appears
        // exactly as passed, here with all three parts.
        QTest::newRow("blocking, update known") << true << v << u"Update 0.2.0 available after session"_s;
        QTest::newRow("blocking, none known") << true << std::optional<QString>() << u"Check for updates after session"_s;
        QTest::newRow("free, update known") << false << v << u"Update available: 0.2.0\u2026"_s;
        QTest::newRow("free, none known") << false << std::optional<QString>() << u"Check for Updates\u2026"_s;
    }
    void updateTitle()
    {
        QFETCH(bool, blocking);
        QFETCH(std::optional<QString>, version);
        QFETCH(QString, title);
        QCOMPARE(MenuText::updateTitle(blocking, version), title);
    }
};

QTEST_APPLESS_MAIN(TestMenuText)
#include "tst_menutext.moc"
