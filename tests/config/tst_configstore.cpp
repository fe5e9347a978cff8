/*
 * Runs a ConfigStore against a real file in a temporary folder, under a clock the tests move by
 * hand, and checks both the record in memory and the JSON on disk. Tests change the store, or
 * write the file behind its back, then read the file again or build another store on it to stand
 * for a restart. Building a store does real work: it reads the file, applies pending values that
 * are due and puts back today's rules if the file was loosened. Where a new day should change what
 * is loaded, the clock therefore moves before the next store is built.
 */
#include "ManualClock.h"
#include "config/ConfigStore.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Lets the optional counts travel through QVariant, which is how addColumn and QFETCH pass the
// pending values in goalRule and warningRule.
Q_DECLARE_METATYPE(std::optional<Count>)

namespace {
// 14 January 2025, 22:30 in New York: already the 15th in UTC.
QDateTime lateEvening()
{
    // 22:30 at UTC-5 is 03:30 UTC on the 15th, so code that took the UTC day would be caught. It
    // also leaves 90 minutes to local midnight, which is why a two-hour advance is enough to
    // change the day.
    return QDateTime(QDate(2025, 1, 14), QTime(22, 30), QTimeZone("America/New_York"));
}
} // namespace

// One object serves all the tests, so the folder and the clock are shared and init() has to bring
// both back to a known state. The stores are locals of each test and are gone before the next one
// starts.
class TestConfigStore : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // A store reads this clock again when asked about today, so advance() changes the answers of a
    // store that already exists.
    ManualClock m_clock{lateEvening(), QTimeZone("America/New_York")};

    // Nothing here creates the subfolder. write() makes it for itself, while
    // missingFileIsCreatedWithEveryKey depends on the store making it.
    QString path() const { return m_dir.filePath(u"Inkfence/config.json"_s); }

    // Replaces the file from outside the store. The QFile closes when the function returns, so the
    // bytes are on disk before the caller builds a store or waits for one to notice.
    void write(const QByteArray &bytes)
    {
        QDir().mkpath(m_dir.filePath(u"Inkfence"_s));
        QFile f(path());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // Gives an empty object when the file is missing or isn't a JSON object. A check that a key is
    // absent therefore says something about the key only if the file is known to be there.
    QJsonObject onDisk() const
    {
        QFile f(path());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }

private Q_SLOTS:
    // QTest calls this before each test function and each data row. today.json has to go along
    // with the config: rules left in it by an earlier test for the same day would be put back into
    // the next test's record.
    void init()
    {
        QFile::remove(path());
        QFile::remove(m_dir.filePath(u"Inkfence/today.json"_s));
        m_clock.set(lateEvening());
    }

    void defaultFileLivesInTheDataFolder()
    {
        // Test mode holds for the whole process and points the standard locations away from the
        // user's real folders, so it is switched off again at the end. The part of the path before
        // the app's folder differs by platform, hence the check on the ending alone.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(ConfigStore::defaultFilePath().endsWith(u"/Inkfence/config.json"_s));
        QStandardPaths::setTestModeEnabled(false);
    }

    // The first list of keys is written even at default values. The second list holds optional
    // values, which are left out of the file while they are unset.
    void missingFileIsCreatedWithEveryKey()
    {
        ConfigStore store(m_clock, path());
        QCOMPARE(store.config(), Config{});
        const QJsonObject o = onDisk();
        for (const char *key : {"blockedApps", "blockedDomains", "blocking", "goal", "minutesGoal", "mockDate",
                                "mockMinutes", "mockWords", "setupComplete", "warningSeconds"})
            QVERIFY2(o.contains(QLatin1String(key)), key);
        for (const char *key : {"sprint", "pendingGoal", "pendingGoalDate", "pendingMinutesGoal",
                                "pendingMinutesGoalDate"})
            QVERIFY2(!o.contains(QLatin1String(key)), key);
    }

    // Damage has two reaches. Text that isn't JSON, or a top-level value of the wrong type, costs
    // the whole record, so the goal falls back to 500. A broken nested record costs only itself:
    // with "blocking" as a list, the goal of 900 survives.
    void damagedFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Count>("goal");
        QTest::newRow("garbage") << "\x01\xff not json"_ba << Count(500);
        QTest::newRow("wrong type") << R"({"goal":"lots","minutesGoal":3})"_ba << Count(500);
        QTest::newRow("damaged blocking only") << R"({"goal":900,"blocking":[1]})"_ba << Count(900);
    }
    void damagedFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Count, goal);
        write(bytes);
        ConfigStore store(m_clock, path());
        QCOMPARE(store.config().goal, goal);
        QCOMPARE(store.config().blocking, BlockingDay{});
        QCOMPARE(onDisk().value(u"goal"_s).toInteger(), goal); // rewritten at once
    }

    void unwritableFolderKeepsTheRecordInMemory()
    {
        // A plain file stands where the folder should be, so creating the folder fails whatever
        // rights the test runs with. Taking write permission away would not stop a run as root.
        const QString blocked = m_dir.filePath(u"file-not-folder"_s);
        QFile f(blocked);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        ConfigStore store(m_clock, blocked + u"/config.json"_s);
        store.startToday();
        QCOMPARE(store.config().blocking.startedDay, std::optional(u"20250114"_s));
    }

    void everyChangeIsAnnouncedFirstAndSaved()
    {
        ConfigStore store(m_clock, path());
        QSignalSpy will(&store, &ConfigStore::willChange);
        bool sawOldValue = false;
        // Runs inside update(), before the new value lands: setupComplete is still false there, so
        // sawOldValue becomes true. A signal sent after the change would leave it false.
        connect(&store, &ConfigStore::willChange, this, [&] { sawOldValue = !store.config().setupComplete; });
        store.update([](Config &c) { c.setupComplete = true; });
        QCOMPARE(will.count(), 1);
        QVERIFY(sawOldValue);
        QCOMPARE(onDisk().value(u"setupComplete"_s).toBool(), true);

        // A second store on the same path shows that the change can be read back, not just that
        // the key was written.
        ConfigStore reloaded(m_clock, path());
        QVERIFY(reloaded.config().setupComplete);
    }

    // A start counts for one day. It is stored as that day's key, so it lapses at local midnight
    // without anything clearing it.
    void blockingDayUsesTheLocalDay()
    {
        ConfigStore store(m_clock, path());
        store.update([](Config &c) { c.setupComplete = true; });
        QVERIFY(!store.isActiveToday());
        store.startToday();
        // New York's day, not UTC's (already the 15th).
        QCOMPARE(store.config().blocking.startedDay, std::optional(u"20250114"_s));
        QVERIFY(store.isActiveToday());
        m_clock.advance(2 * 3600 * 1000); // past local midnight
        QVERIFY(!store.isActiveToday());

        // Always-on makes the new day active without a start. The clock now reads 00:30 on the
        // 15th, so the stop is recorded for "20250115" and outweighs always-on for that day.
        store.setAlwaysOn(true);
        QVERIFY(store.isActiveToday());
        store.stopToday();
        QVERIFY(!store.isActiveToday());
        QCOMPARE(store.config().blocking.stoppedDay, std::optional(u"20250115"_s));
    }

    // Always-on alone isn't enough: setupComplete gates the whole block. Tests that need an active
    // day therefore set it first.
    void notActiveUntilSetupIsComplete()
    {
        ConfigStore store(m_clock, path());
        store.setAlwaysOn(true);
        QVERIFY(!store.isActiveToday());
    }

    // The rule for both goals: raising applies at once, lowering waits for tomorrow unless
    // "immediately" is set, and 0 means off. The last goal still on can't be turned off, even
    // immediately.
    void goalRule_data()
    {
        QTest::addColumn<Count>("goal");
        QTest::addColumn<Count>("minutesGoal");
        QTest::addColumn<bool>("words"); // which goal is set
        QTest::addColumn<Count>("value");
        QTest::addColumn<bool>("immediately");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<Count>("goalAfter");
        QTest::addColumn<std::optional<Count>>("pendingAfter");
        const std::optional<Count> none;
        QTest::newRow("lowering waits") << Count(500) << Count(0) << true << Count(300) << false << true << Count(500)
                                        << std::optional<Count>(300);
        QTest::newRow("lowering at once") << Count(500) << Count(0) << true << Count(300) << true << true << Count(300)
                                          << none;
        QTest::newRow("raising") << Count(500) << Count(0) << true << Count(800) << false << true << Count(800) << none;
        QTest::newRow("both off refused") << Count(500) << Count(0) << true << Count(0) << true << false << Count(500)
                                          << none;
        QTest::newRow("off with minutes on") << Count(500) << Count(20) << true << Count(0) << true << true << Count(0)
                                             << none;
        // -5 is stored as 0, and is accepted only because the minutes goal of 20 stays on.
        QTest::newRow("negative means off") << Count(500) << Count(20) << true << Count(-5) << true << true << Count(0)
                                            << none;
        QTest::newRow("minutes off refused") << Count(0) << Count(20) << false << Count(0) << true << false
                                             << Count(20) << none;
        QTest::newRow("minutes lowering waits") << Count(500) << Count(30) << false << Count(10) << false << true
                                                << Count(30) << std::optional<Count>(10);
    }
    void goalRule()
    {
        QFETCH(Count, goal);
        QFETCH(Count, minutesGoal);
        QFETCH(bool, words);
        QFETCH(Count, value);
        QFETCH(bool, immediately);
        QFETCH(bool, accepted);
        QFETCH(Count, goalAfter);
        QFETCH(std::optional<Count>, pendingAfter);
        ConfigStore store(m_clock, path());
        // Sets the starting goals directly, past the rule under test. The spy below is created
        // after this, so its count starts at zero.
        store.update([&](Config &c) {
            c.goal = goal;
            c.minutesGoal = minutesGoal;
        });
        const Config before = store.config();
        QSignalSpy will(&store, &ConfigStore::willChange);
        const bool result = words ? store.setGoal(value, immediately) : store.setMinutesGoal(value, immediately);
        QCOMPARE(result, accepted);
        // A refusal must leave no trace: the record is equal to the copy taken before, and no
        // signal announces a change that didn't happen.
        if (!accepted) {
            QCOMPARE(store.config(), before);
            QCOMPARE(will.count(), 0);
        }
        const Config &c = store.config();
        QCOMPARE(words ? c.goal : c.minutesGoal, goalAfter);
        QCOMPARE(words ? c.pendingGoal : c.pendingMinutesGoal, pendingAfter);
        // A date is present exactly when a value is waiting. It is written with dashes,
        // "2025-01-15", unlike the blocking days, which are keys such as "20250115".
        const auto date = words ? c.pendingGoalDate : c.pendingMinutesGoalDate;
        QCOMPARE(date, pendingAfter ? std::optional(u"2025-01-15"_s) : std::nullopt);
    }

    // Without the cancelling, the goal would be 800 today and drop to 300 tomorrow, although the
    // raise was the later choice.
    void raiseCancelsAWaitingLowering()
    {
        ConfigStore store(m_clock, path());
        QVERIFY(store.setGoal(300, false));
        QVERIFY(store.setGoal(800, false));
        QCOMPARE(store.config().goal, Count(800));
        QVERIFY(!store.config().pendingGoal && !store.config().pendingGoalDate);
    }

    void pendingGoalsApplyFromTheirDay()
    {
        {
            ConfigStore store(m_clock, path());
            QVERIFY(store.setGoal(300, false));
            // The goal goes to 10 at once so that there is something to lower; the 5 then has to
            // wait. Both goals now have a value pending for the 15th.
            QVERIFY(store.setMinutesGoal(10, true) && store.setMinutesGoal(5, false));
            store.applyPendingGoal();
            QCOMPARE(store.config().goal, Count(500)); // still today
            QCOMPARE(onDisk().value(u"pendingGoalDate"_s).toString(), u"2025-01-15"_s);
        }
        // This lands on the 17th, two days after the pending date. Values must apply on or after
        // their day, since the app may not have run on the day itself.
        m_clock.advance(3 * 24 * 3600 * 1000LL); // any later day will do
        ConfigStore store(m_clock, path());      // creation applies them
        QCOMPARE(store.config().goal, Count(300));
        QCOMPARE(store.config().minutesGoal, Count(5));
        QVERIFY(!store.config().pendingGoal && !store.config().pendingMinutesGoalDate);
        QVERIFY(!onDisk().contains(u"pendingGoal"_s));
    }

    // The direction is the reverse of the goals: a longer warning is the looser setting, so going
    // from 10 to 60 seconds waits while going to 4 applies at once. With "immediately" set, the
    // longer one applies at once too.
    void warningRule_data()
    {
        QTest::addColumn<bool>("immediately");
        QTest::addColumn<Count>("seconds");
        QTest::addColumn<Count>("now");
        QTest::addColumn<std::optional<Count>>("tomorrow");
        QTest::newRow("longer while blocking") << false << Count(60) << Count(10) << std::optional<Count>(60);
        QTest::newRow("shorter while blocking") << false << Count(4) << Count(4) << std::optional<Count>();
        QTest::newRow("longer, not blocking") << true << Count(60) << Count(60) << std::optional<Count>();
    }
    void warningRule()
    {
        QFETCH(bool, immediately);
        QFETCH(Count, seconds);
        QFETCH(Count, now);
        QFETCH(std::optional<Count>, tomorrow);
        {
            ConfigStore store(m_clock, path());
            store.setWarningSeconds(seconds, immediately);
            QCOMPARE(store.config().warningSeconds, now);
            QCOMPARE(store.config().pendingWarningSeconds, tomorrow);
        }
        // By the next day every row ends at the requested seconds, whether the value was applied
        // at once or had to wait.
        m_clock.advance(24 * 3600 * 1000LL);
        ConfigStore store(m_clock, path());
        QCOMPARE(store.config().warningSeconds, seconds);
        QVERIFY(!store.config().pendingWarningSeconds);
    }

    // Each edit reaches the file while a store is open. Removing the app is undone, adding one is
    // taken over, and a file that can't be read counts as loosening, so that breaking it doesn't
    // end the block.
    void editsMadeOutsideWhileRunning_data()
    {
        QTest::addColumn<QJsonValue>("edit"); // the file's blockedApps; undefined: the file damaged
        QTest::addColumn<bool>("loosened");
        QTest::addColumn<QStringList>("apps");
        QTest::newRow("app removed") << QJsonValue(QJsonArray()) << true << QStringList{u"com.example.A"_s};
        QTest::newRow("app added") << QJsonValue(QJsonArray{u"com.example.A"_s, u"com.example.B"_s}) << false
                                   << QStringList{u"com.example.A"_s, u"com.example.B"_s};
        QTest::newRow("file damaged") << QJsonValue(QJsonValue::Undefined) << true << QStringList{u"com.example.A"_s};
    }
    void editsMadeOutsideWhileRunning()
    {
        QFETCH(QJsonValue, edit);
        QFETCH(bool, loosened);
        QFETCH(QStringList, apps);
        ConfigStore store(m_clock, path());
        store.update([](Config &c) {
            c.setupComplete = true;
            c.blockedApps = {u"com.example.A"_s};
        });
        store.setAlwaysOn(true);
        QSignalSpy edited(&store, &ConfigStore::editedOutside);

        QJsonObject file = onDisk();
        file.insert(u"blockedApps"_s, edit);
        // An undefined edit selects the broken text; the object changed above goes unused in that
        // row.
        write(edit.isUndefined() ? "{ no longer JSON"_ba : QJsonDocument(file).toJson());

        // wait() runs the event loop, which the store needs to hear of the file change, and counts
        // only a signal sent while it waits. Nothing that spins the loop may go between write()
        // and this line.
        QVERIFY(edited.wait(5000));
        QCOMPARE(edited.first().first().toBool(), loosened);
        QCOMPARE(store.config().blockedApps, apps);
        QVERIFY(store.isActiveToday());
        // The file says so too, and a restart keeps it.
        QCOMPARE(onDisk().value(u"blockedApps"_s).toVariant().toStringList(), apps);
        // The first store has already repaired the file, so a restart finds nothing to put back
        // and heldAtStart() stays false.
        ConfigStore restarted(m_clock, path());
        QVERIFY(!restarted.heldAtStart());
        QCOMPARE(restarted.config().blockedApps, apps);
    }

    void editsMadeWhileNotRunningWaitForTomorrow()
    {
        {
            ConfigStore store(m_clock, path());
            store.update([](Config &c) {
                c.setupComplete = true;
                c.blockedApps = {u"com.example.A"_s};
            });
            store.setAlwaysOn(true);
        }
        // Loosens in two ways, always-on off and no apps, but keeps setupComplete true, so the
        // last check of isActiveToday() turns on always-on and not on setup.
        const QByteArray loosened = R"({"setupComplete": true, "blocking": {"alwaysOn": false}, "blockedApps": []})";
        write(loosened);
        {
            ConfigStore store(m_clock, path());
            QVERIFY(store.heldAtStart());
            QVERIFY(store.isActiveToday());
            QCOMPARE(store.config().blockedApps, QStringList{u"com.example.A"_s});
            QCOMPARE(onDisk().value(u"blocking"_s).toObject().value(u"alwaysOn"_s).toBool(), true);
        }
        // A day later the same edit is the user's choice.
        write(loosened);
        // The store above restored the file, so the edit had to be written again. The clock moves
        // before the next store is built, so the rules kept for the 14th no longer hold.
        m_clock.advance(24 * 3600 * 1000LL);
        ConfigStore store(m_clock, path());
        QVERIFY(!store.heldAtStart());
        QVERIFY(!store.isActiveToday());
        QVERIFY(store.config().blockedApps.isEmpty());
    }

    // The value is kept in the record but not applied, neither when the store is built nor on an
    // explicit call: without a date there is no day on which it is due.
    void pendingValueWithoutDateNeverApplies()
    {
        write(R"({"goal":500,"pendingGoal":100})");
        ConfigStore store(m_clock, path());
        store.applyPendingGoal();
        QCOMPARE(store.config().goal, Count(500));
        QCOMPARE(store.config().pendingGoal, std::optional<Count>(100));
    }

    // The offset counts local calendar days: 14 January minus 14 is 31 December, across both a
    // month and a year.
    void dayTexts()
    {
        ConfigStore store(m_clock, path());
        QCOMPARE(store.day(0), u"2025-01-14"_s);
        QCOMPARE(store.day(1), u"2025-01-15"_s);
        QCOMPARE(store.day(-14), u"2024-12-31"_s);
    }

    void sprintIsStoredAndDroppedWhenDamaged()
    {
        {
            ConfigStore store(m_clock, path());
            store.update([&](Config &c) { c.sprint = Sprint::minutes(25, m_clock.now(), m_clock.todayKey()); });
            QVERIFY(onDisk().contains(u"sprint"_s));
            ConfigStore reloaded(m_clock, path());
            QCOMPARE(reloaded.config().sprint, store.config().sprint);
        }
        // Without today's rules kept, which would put today's sprint back.
        QVERIFY(QFile::remove(m_dir.filePath(u"Inkfence/today.json"_s)));
        // This sprint has a day but no kind, so it is dropped alone: the goal of 700 stays, and
        // the file is rewritten without the key.
        write(R"({"goal":700,"sprint":{"day":"20250114"}})");
        ConfigStore store(m_clock, path());
        QCOMPARE(store.config().goal, Count(700));
        QVERIFY(!store.config().sprint);
        QVERIFY(!onDisk().contains(u"sprint"_s));
    }
};

// Gives the tests a QCoreApplication, whose event loop QSignalSpy::wait() needs, without requiring
// a display.
QTEST_GUILESS_MAIN(TestConfigStore)
#include "tst_configstore.moc"
