/*
 * Checks TodayBlock, which keeps the rules of one day and measures an edited config against them.
 * hold() takes the config as read and the current day, and returns the config to use along with
 * whether the edit loosened anything. Loosened parts are put back, tighter ones stay, and rules
 * kept for another day have no effect. The tests start from the same rules on both sides, so the
 * edit is the only difference.
 */
#include "TodayBlock.h"

#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

using Edit = std::function<void(Config &)>;
// Lets a function be a table column, so each row can carry its own edit.
Q_DECLARE_METATYPE(Edit)

namespace {

// Written year first with fixed widths, so comparing two such texts as strings also compares the
// dates. edits() relies on that when it checks that a pending date is later.
const QString today = u"2026-12-18"_s;

// Blocking today, as Inkfence last wrote it.
Config todaysRules()
{
    // Values leave room in both directions: the goal of 500 can drop or rise, and two apps allow
    // one to be removed or the pair to be swapped. Each call builds a new record, so an edit can't
    // reach the kept rules.
    Config c;
    c.setupComplete = true;
    c.blocking.alwaysOn = true;
    c.goal = 500;
    c.minutesGoal = 20;
    c.blockedApps = {u"com.example.Distraction"_s, u"org.mozilla.firefox"_s};
    c.blockedDomains = {u"reddit.com"_s};
    c.warningSeconds = 10;
    c.sprint = Sprint::words(200, 100, today);
    return c;
}

} // namespace

// What an edit of the file made outside Inkfence may change today.
class TestTodayBlock : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void edits_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<bool>("loosens");

        // Loosening: put back.
        QTest::newRow("an app removed") << Edit([](Config &c) { c.blockedApps.removeFirst(); }) << true;
        QTest::newRow("every app removed") << Edit([](Config &c) { c.blockedApps.clear(); }) << true;
        QTest::newRow("a site removed") << Edit([](Config &c) { c.blockedDomains.clear(); }) << true;
        QTest::newRow("goal lowered") << Edit([](Config &c) { c.goal = 1; }) << true;
        QTest::newRow("words goal off") << Edit([](Config &c) { c.goal = 0; }) << true;
        QTest::newRow("minutes goal lowered") << Edit([](Config &c) { c.minutesGoal = 5; }) << true;
        // The goal itself is untouched, but a lower one dated today would take effect today, so it
        // counts as loosening. The same value dated tomorrow, further down, doesn't.
        QTest::newRow("a lower goal due today") << Edit([](Config &c) {
            c.pendingGoal = 1;
            c.pendingGoalDate = today;
        }) << true;
        QTest::newRow("Always on off") << Edit([](Config &c) { c.blocking.alwaysOn = false; }) << true;
        QTest::newRow("stopped today") << Edit([](Config &c) { c.blocking.stop(today); }) << true;
        QTest::newRow("setup undone") << Edit([](Config &c) { c.setupComplete = false; }) << true;
        QTest::newRow("sprint dropped") << Edit([](Config &c) { c.sprint.reset(); }) << true;
        QTest::newRow("sprint shortened") << Edit([](Config &c) { c.sprint = Sprint::words(1, 100, today); }) << true;
        // A longer warning is the looser setting, so raising it is undone while shortening it to 3
        // applies.
        QTest::newRow("warning raised") << Edit([](Config &c) { c.warningSeconds = 60; }) << true;
        QTest::newRow("a longer warning due today") << Edit([](Config &c) {
            c.pendingWarningSeconds = 60;
            c.pendingWarningSecondsDate = today;
        }) << true;
        // A file that can't be read arrives here as the default record. Its setupComplete is
        // false, so accepting it would end today's block.
        QTest::newRow("the file's defaults (damaged)") << Edit([](Config &c) { c = Config{}; }) << true;

        // Tightening or neutral: applies as it is.
        QTest::newRow("nothing") << Edit([](Config &) {}) << false;
        QTest::newRow("an app added") << Edit([](Config &c) { c.blockedApps << u"com.slack.Slack"_s; }) << false;
        // Only membership of the list matters: a new order is no loosening, and the file's order
        // is kept.
        QTest::newRow("apps reordered") << Edit([](Config &c) { std::swap(c.blockedApps[0], c.blockedApps[1]); })
                                        << false;
        QTest::newRow("a site added") << Edit([](Config &c) { c.blockedDomains << u"x.com"_s; }) << false;
        QTest::newRow("goal raised") << Edit([](Config &c) { c.goal = 900; }) << false;
        QTest::newRow("a lower goal for tomorrow") << Edit([](Config &c) {
            c.pendingGoal = 1;
            c.pendingGoalDate = u"2026-12-19"_s;
        }) << false;
        QTest::newRow("warning shortened") << Edit([](Config &c) { c.warningSeconds = 3; }) << false;
    }

    void edits()
    {
        QFETCH(Edit, edit);
        QFETCH(bool, loosens);
        const TodayBlock kept{today, todaysRules()};
        Config file = todaysRules();
        edit(file);

        const TodayBlock::Held held = kept.hold(file, today);
        QCOMPARE(held.loosened, loosens);
        // An edit that loosens nothing must come through unchanged, down to the order of the
        // lists.
        if (!loosens) {
            QCOMPARE(held.config, file);
            return;
        }
        // Today's block is back in full: nothing it held is missing.
        const Config &c = held.config;
        // The checks from here on ask for at least as strict, not for equal, because hold() may
        // keep tighter values from the file. The sprint is the exception and must be the same as
        // before.
        const Config rules = todaysRules();
        for (const QString &app : rules.blockedApps)
            QVERIFY(c.blockedApps.contains(app));
        for (const QString &domain : rules.blockedDomains)
            QVERIFY(c.blockedDomains.contains(domain));
        QVERIFY(c.goal >= rules.goal);
        QVERIFY(c.minutesGoal >= rules.minutesGoal);
        // A pending value may stay only if it is due after today. The date is read only when there
        // is a value.
        QVERIFY(!c.pendingGoal || *c.pendingGoalDate > today);
        QVERIFY(c.warningSeconds <= rules.warningSeconds);
        QVERIFY(!c.pendingWarningSeconds || *c.pendingWarningSecondsDate > today);
        QVERIFY(c.setupComplete && c.blocking.isActive(today) && c.blocking.alwaysOn);
        QCOMPARE(c.sprint, rules.sprint);
        // And holding again finds nothing more to put back.
        QVERIFY(!kept.hold(c, today).loosened);
    }

    void tighteningKeptBesideWhatIsPutBack()
    {
        Config file = todaysRules();
        // One edit does both: it adds an app and drops the two that were blocked. The result lists
        // the file's app first, then the missing ones in the order of the rules.
        file.blockedApps = {u"com.slack.Slack"_s};
        file.goal = 900;
        const Config c = TodayBlock{today, todaysRules()}.hold(file, today).config;
        QCOMPARE(c.blockedApps,
                 (QStringList{u"com.slack.Slack"_s, u"com.example.Distraction"_s, u"org.mozilla.firefox"_s}));
        // 900 is stricter than the kept 500 and stays. Putting the old rules back whole would have
        // lost it.
        QCOMPARE(c.goal, Count(900));
    }

    // The rules were kept on the 17th and the day passed in is the 18th, so even an edit that
    // clears the apps and turns always-on off goes through untouched.
    void yesterdaysRulesHoldNothing()
    {
        Config file = todaysRules();
        file.blockedApps.clear();
        file.blocking.alwaysOn = false;
        const TodayBlock::Held held = TodayBlock{u"2026-12-17"_s, todaysRules()}.hold(file, today);
        QVERIFY(!held.loosened);
        QCOMPARE(held.config, file);
    }

    // What is read back must name the same day and hold equal rules, since the day decides whether
    // they still count after a restart.
    void fileRoundTrip()
    {
        const TodayBlock kept{today, todaysRules()};
        const auto read = TodayBlock::fromFileBytes(kept.toFileBytes());
        QVERIFY(read);
        QCOMPARE(read->day, today);
        QCOMPARE(read->rules, kept.rules);
        // Bytes that don't form a full record give an empty result, which the caller has to check
        // before using it.
        QVERIFY(!TodayBlock::fromFileBytes("{\"day\": 3}"));
        QVERIFY(!TodayBlock::fromFileBytes("garbage"));
    }
};

// The day is passed in as text and no file is touched, so these tests need no application object.
QTEST_APPLESS_MAIN(TestTodayBlock)
#include "tst_todayblock.moc"
