/*
 * Tests how a daily goal of words and minutes turns into the stage shown to the writer. The stage
 * is the first half still open, words before minutes, or met when neither is. A half set to 0 is
 * off, and negative numbers are raised to 0 both in the goal and in the counts. The remaining
 * tests fix the texts built from goals and stages.
 */
#include "DailyGoal.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Stage = DailyGoal::Stage;
// Lets a Stage travel through the QVariant-based test tables.
Q_DECLARE_METATYPE(DailyGoal::Stage)

class TestDailyGoal : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void stage_data()
    {
        QTest::addColumn<Count>("goalWords");
        QTest::addColumn<Count>("goalMinutes");
        QTest::addColumn<Count>("words");
        QTest::addColumn<Count>("minutes");
        QTest::addColumn<Stage>("expected");
        // The 40 minutes already exceed their goal of 20, but at 499 of 500 the words are still
        // open and come first.
        QTest::newRow("words still open") << Count(500) << Count(20) << Count(499) << Count(40) << Stage::words(499, 500);
        // Reaching 500 exactly closes the words, so the stage moves on to the minutes.
        QTest::newRow("then minutes") << Count(500) << Count(20) << Count(500) << Count(19) << Stage::minutes(19, 20);
        QTest::newRow("both reached") << Count(500) << Count(20) << Count(500) << Count(20) << Stage::met();
        // Words are off, so even 10000 of them count for nothing and the minutes decide.
        QTest::newRow("words off") << Count(0) << Count(30) << Count(10000) << Count(0) << Stage::minutes(0, 30);
        QTest::newRow("negative count reads 0") << Count(500) << Count(0) << Count(-7) << Count(0) << Stage::words(0, 500);
        QTest::newRow("negative minutes read 0") << Count(0) << Count(30) << Count(0) << Count(-2) << Stage::minutes(0, 30);
        // With both halves off there is nothing left to reach, so the goal counts as met from the
        // start.
        QTest::newRow("empty goal is met") << Count(0) << Count(0) << Count(0) << Count(0) << Stage::met();
    }
    void stage()
    {
        QFETCH(Count, goalWords);
        QFETCH(Count, goalMinutes);
        QFETCH(Count, words);
        QFETCH(Count, minutes);
        QFETCH(Stage, expected);
        QCOMPARE(DailyGoal(goalWords, goalMinutes).stage(words, minutes), expected);
    }

    void texts_data()
    {
        QTest::addColumn<Count>("goalWords");
        QTest::addColumn<Count>("goalMinutes");
        QTest::addColumn<QString>("description");
        QTest::newRow("words") << Count(500) << Count(0) << u"500 words"_s;
        QTest::newRow("both") << Count(500) << Count(20) << u"500 words and 20 minutes"_s;
        QTest::newRow("minutes") << Count(0) << Count(30) << u"30 minutes"_s;
        // Numbers are written without a thousands separator, whatever the locale.
        QTest::newRow("no grouping") << Count(12000) << Count(0) << u"12000 words"_s;
        QTest::newRow("empty") << Count(0) << Count(0) << QString();
    }
    void texts()
    {
        QFETCH(Count, goalWords);
        QFETCH(Count, goalMinutes);
        QFETCH(QString, description);
        QCOMPARE(DailyGoal(goalWords, goalMinutes).description(), description);
    }

    void stageTexts_data()
    {
        QTest::addColumn<Stage>("stage");
        QTest::addColumn<QString>("menuBar");
        QTest::addColumn<QString>("unit");
        QTest::newRow("words") << Stage::words(1200, 1500) << u"1200/1500"_s << u"words"_s;
        QTest::newRow("minutes") << Stage::minutes(5, 20) << u"5/20m"_s << u"minutes"_s;
        // A met stage has no progress text, but its unit still reads "words" rather than being
        // empty.
        QTest::newRow("met") << Stage::met() << QString() << u"words"_s;
    }
    void stageTexts()
    {
        QFETCH(Stage, stage);
        QFETCH(QString, menuBar);
        QFETCH(QString, unit);
        QCOMPARE(stage.menuBarText(), menuBar);
        QCOMPARE(stage.unit(), unit);
    }

    void negativeArgumentsAreStoredAsZero()
    {
        // The -5 becomes 0, which turns words off, while the 10 minutes keep the goal from being
        // empty. With -1 for both, each half ends at 0 and the goal is empty.
        const DailyGoal goal(-5, 10);
        QCOMPARE(goal.words, Count(0));
        QCOMPARE(goal.minutes, Count(10));
        QVERIFY(!goal.isEmpty());
        QVERIFY(DailyGoal(-1, -1).isEmpty());
    }
};

QTEST_APPLESS_MAIN(TestDailyGoal)
#include "tst_dailygoal.moc"
