/*
 * Tests what WordStatus works out from the config, the stored counts and the clock: whether to
 * block, which goal to show as progress and what to say about the other one. The decision table
 * sets the config first, then signs in with fixed counts and starts a sprint last, and reads the
 * results straight from the status object. The remaining tests cover counts from another day,
 * empty goals and the local count. Apart from the launch check no requests are answered, so the
 * figures come from state and not from the timing of checks.
 */
#include "EngineFixture.h"

#include <QLocale>
#include <QTest>

using namespace Qt::StringLiterals;
// Optional columns need their own metatypes, so that a row can hold "no progress" or "no line" as
// a typed value.
Q_DECLARE_METATYPE(std::optional<Progress>)
Q_DECLARE_METATYPE(std::optional<QString>)

// The blocking decision and the figures derived from the stored state.
class TestWordStatusState : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The expected texts contain "1,000", so the grouping must not depend on the machine's locale.
    // Runs once, before the tests.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void decision_data()
    {
        QTest::addColumn<bool>("setup");
        QTest::addColumn<QString>("day"); // "started", "alwaysOn", "stopped", "off"
        QTest::addColumn<Count>("goal");
        QTest::addColumn<Count>("minutesGoal");
        QTest::addColumn<Count>("words");
        QTest::addColumn<Count>("minutes");
        QTest::addColumn<QString>("sprint"); // "", "clock"
        QTest::addColumn<bool>("blocking");
        QTest::addColumn<std::optional<Progress>>("progress");
        QTest::addColumn<std::optional<QString>>("otherLine");
        // Wraps the expected Progress in an optional, the type of the column, so the test can
        // compare it directly with progress().
        const auto p = [](Count d, Count t, const char *dl, const char *tl, const char *u) {
            return std::optional(Progress{d, t, QString::fromLatin1(dl), QString::fromLatin1(tl), QString::fromLatin1(u)});
        };
        // A bare nullopt would have the wrong type for the column.
        const std::optional<QString> none;
        // Progress is still worked out before setup is finished; it is just the blocking that
        // waits.
        QTest::newRow("setup not finished") << false << u"alwaysOn"_s << Count(500) << Count(0) << Count(0) << Count(0)
                                            << QString() << false << p(0, 500, "Today", "Goal", "words") << none;
        // A sprint blocks without regard to setup. While a clock sprint runs there is no goal
        // progress to show.
        QTest::newRow("setup not finished, sprint") << false << u"alwaysOn"_s << Count(500) << Count(0) << Count(0)
                                                    << Count(0) << u"clock"_s << true << std::optional<Progress>() << none;
        // This row and the next pin the boundary: 499 of 500 still blocks, 500 doesn't.
        QTest::newRow("one word short") << true << u"started"_s << Count(500) << Count(0) << Count(499) << Count(0)
                                        << QString() << true << p(499, 500, "Today", "Goal", "words") << none;
        QTest::newRow("goal reached") << true << u"started"_s << Count(500) << Count(0) << Count(500) << Count(0)
                                      << QString() << false << p(500, 500, "Today", "Goal", "words") << none;
        // Both goals must be met. The words are past theirs, so progress moves on to the open
        // minutes, and the other line names the words goal of 500, not the 600 written.
        QTest::newRow("words done, minutes open")
            << true << u"started"_s << Count(500) << Count(20) << Count(600) << Count(5) << QString() << true
            << p(5, 20, "Minutes", "Goal", "minutes") << std::optional(u"And 500 words today \u00b7 done"_s);
        // With the words open they keep the main place, even though the minutes are past their
        // goal. The other line then gives the minutes reached, 25, next to the goal of 20.
        QTest::newRow("words open, minutes past")
            << true << u"started"_s << Count(500) << Count(20) << Count(100) << Count(25) << QString() << true
            << p(100, 500, "Today", "Goal", "words")
            << std::optional(u"And a total of 20 minutes of writing today \u00b7 25 so far"_s);
        // A goal of four digits, so that the thousands separator shows in the text.
        QTest::newRow("grouped words in the other line")
            << true << u"started"_s << Count(1000) << Count(20) << Count(1200) << Count(0) << QString() << true
            << p(0, 20, "Minutes", "Goal", "minutes") << std::optional(u"And 1,000 words today \u00b7 done"_s);
        // A words goal of 0 means there is none: the minutes decide alone and no other line is
        // left to show.
        QTest::newRow("minutes only, reached") << true << u"started"_s << Count(0) << Count(30) << Count(0) << Count(30)
                                               << QString() << false << p(30, 30, "Minutes", "Goal", "minutes") << none;
        // Stopping today wins over Always on, while progress towards the goal is still reported.
        QTest::newRow("Always on, stopped today") << true << u"stopped"_s << Count(500) << Count(0) << Count(0)
                                                  << Count(0) << QString() << false
                                                  << p(0, 500, "Today", "Goal", "words") << none;
        // The sprint alone blocks here, since the day itself is off.
        QTest::newRow("clock sprint on a day that is off") << true << u"off"_s << Count(500) << Count(0) << Count(0)
                                                           << Count(0) << u"clock"_s << true
                                                           << std::optional<Progress>() << none;
    }
    void decision()
    {
        QFETCH(bool, setup);
        QFETCH(QString, day);
        QFETCH(Count, goal);
        QFETCH(Count, minutesGoal);
        QFETCH(Count, words);
        QFETCH(Count, minutes);
        QFETCH(QString, sprint);
        QFETCH(bool, blocking);
        QFETCH(std::optional<Progress>, progress);
        QFETCH(std::optional<QString>, otherLine);

        EngineFixture f;
        // "stopped" turns Always on as well, so that stopToday() below has something to override.
        f.config.update([&](Config &c) {
            c.setupComplete = setup;
            c.goal = goal;
            c.minutesGoal = minutesGoal;
            c.blocking.alwaysOn = day == "alwaysOn"_L1 || day == "stopped"_L1;
        });
        if (day == "started"_L1)
            f.config.startToday();
        if (day == "stopped"_L1)
            f.config.stopToday();
        f.signInWithCounts(words, minutes);
        if (sprint == "clock"_L1)
            f.status->startSprintMinutes(25);

        QCOMPARE(f.status->blocking(), blocking);
        QCOMPARE(f.status->progress(), progress);
        QCOMPARE(f.status->otherGoalLine(), otherLine);
        // A sprint by the clock ends by time, so no check is needed on its account.
        if (sprint == "clock"_L1)
            QVERIFY(!f.status->countMatters());
    }

    // The counts are kept with their day and read as zero on any other. 800 words end the block on
    // the first day; a day later the same stored figures must not end it again.
    void countsOfAnotherDayReadAsZero()
    {
        EngineFixture f;
        f.config.update([](Config &c) { c.setupComplete = true; });
        f.config.startToday();
        f.signInWithCounts(800, 40);
        QVERIFY(!f.status->blocking());
        // Moves the clock without running timers, so neither a midnight timer nor a new answer can
        // be what clears the counts.
        f.clock.set(f.clock.now().addDays(1));
        // Starting covers a single day. Without this the new day would be off and blocking() false
        // for the wrong reason.
        f.config.startToday();
        QCOMPARE(f.status->todayWords(), Count(0));
        QCOMPARE(f.status->todayMinutes(), Count(0));
        QVERIFY(f.status->blocking());
    }

    // With both goals at 0 there is nothing to reach, so a started day counts as met at once,
    // before any count has arrived.
    void emptyGoalNeverBlocks()
    {
        EngineFixture f;
        f.config.update([](Config &c) {
            c.setupComplete = true;
            c.goal = 0;
            c.minutesGoal = 0;
        });
        f.config.startToday();
        QVERIFY(!f.status->blocking());
        QVERIFY(f.status->stage().isMet());
    }

    // Going over to the local count takes 300 words to 0, which is a change and is announced. The
    // second call finds 0 already there and must stay silent.
    void localCountAnnouncesOnlyAChange()
    {
        EngineFixture f;
        f.signInWithCounts(300, 0);
        f.announcements = 0;
        f.status->useLocalCount();
        QCOMPARE(f.status->todayWords(), Count(0));
        QCOMPARE(f.announcements, 1);
        f.status->useLocalCount();
        QCOMPARE(f.announcements, 1);
    }
};

QTEST_GUILESS_MAIN(TestWordStatusState)
#include "tst_wordstatus_state.moc"
