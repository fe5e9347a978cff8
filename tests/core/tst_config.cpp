/*
 * Checks how Config is read from JSON and written back, in memory and without a file. fromJson()
 * has three outcomes: missing keys take their defaults, a top-level value of the wrong type makes
 * the whole record unreadable, and a damaged nested record falls back alone. toFileBytes() must
 * produce text that fromJson() turns into an equal record, in a fixed layout.
 */
#include "Config.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

class TestConfig : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Pins the defaults by value as well as against Config{}, since that comparison alone would
    // still pass if a default were changed by mistake.
    void emptyObjectIsTheDefaultRecord()
    {
        const auto c = Config::fromJson("{}");
        QVERIFY(c);
        QCOMPARE(*c, Config{});
        QCOMPARE(c->goal, Count(500));
        QCOMPARE(c->warningSeconds, Count(10));
        QCOMPARE(c->blockedApps, (QStringList{u"com.valvesoftware.steam"_s, u"net.battle.app"_s,
                                              u"com.blizzard.worldofwarcraft"_s}));
        QCOMPARE(c->blockedDomains.size(), 5);
    }

    // One bad value is enough to reject the record; nothing is converted to make it fit, neither
    // "500" to a number nor 1 to true.
    void unreadable_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("not JSON") << "{goal: 5"_ba;
        QTest::newRow("array") << "[]"_ba;
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("goal as text") << R"({"goal":"500"})"_ba;
        QTest::newRow("fractional goal") << R"({"goal":2.5})"_ba;
        // Beyond 2^53 a double can't hold every whole number: this one would become
        // 9007199254740992. It is refused rather than changed unnoticed.
        QTest::newRow("goal 2^53 + 1") << R"({"goal":9007199254740993})"_ba;
        QTest::newRow("setupComplete as number") << R"({"setupComplete":1})"_ba;
        QTest::newRow("app list with a number") << R"({"blockedApps":["a",2]})"_ba;
        QTest::newRow("domains not a list") << R"({"blockedDomains":"x.com"})"_ba;
        QTest::newRow("pending date as number") << R"({"pendingGoalDate":20250115})"_ba;
        QTest::newRow("mockDate as bool") << R"({"mockDate":true})"_ba;
    }
    void unreadable()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(!Config::fromJson(bytes).has_value());
    }

    // The goal of 800 and the app list in each row show that the rest of the record outlives the
    // damage.
    void damagedRecordsFallBackAlone_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("hasSprint");
        QTest::newRow("blocking is a number") << R"({"goal":800,"blocking":7,"blockedApps":["a"]})"_ba << false;
        // alwaysOn is required, so without it the startedDay is lost as well and the whole
        // blocking record returns to its default.
        QTest::newRow("blocking without alwaysOn")
            << R"({"goal":800,"blocking":{"startedDay":"20250114"},"blockedApps":["a"]})"_ba << false;
        // A sprint counts either words or minutes. With both given there is no telling which was
        // meant, so there is no sprint at all.
        QTest::newRow("sprint with two kinds")
            << R"({"goal":800,"blockedApps":["a"],"blocking":{"alwaysOn":true},"sprint":{"day":"1","kind":{"words":{"target":1,"baseline":0},"minutes":{"total":1,"endsAt":0}}}})"_ba
            << false;
        QTest::newRow("programs record a list")
            << R"({"goal":800,"blockedApps":["a"],"blocking":{"alwaysOn":true},"blockedAppPrograms":["x"]})"_ba << false;
        QTest::newRow("programs record with a number for a path")
            << R"({"goal":800,"blockedApps":["a"],"blocking":{"alwaysOn":true},"blockedAppPrograms":{"a":{"paths":[1],"buildIds":[]}}})"_ba
            << false;
    }
    void damagedRecordsFallBackAlone()
    {
        QFETCH(QByteArray, bytes);
        const auto c = Config::fromJson(bytes);
        QVERIFY(c);
        QCOMPARE(c->goal, Count(800));
        QCOMPARE(c->blockedApps, QStringList{u"a"_s});
        QVERIFY(!c->sprint);
        QVERIFY(c->blockedAppPrograms.isEmpty());
        // Tells the rows apart by their text: those without "alwaysOn" are the ones with damaged
        // blocking. A new row whose blocking is damaged but contains that word would need another
        // way to say so.
        const bool blockingDamaged = !bytes.contains("alwaysOn");
        const BlockingDay expected = blockingDamaged ? BlockingDay() : BlockingDay{true, std::nullopt, std::nullopt};
        QCOMPARE(c->blocking, expected);
    }

    // Values differ from the defaults, such as 750 against 500, so a field lost on the way would
    // come back as its default and fail the comparison.
    void fullRecordRoundTrips()
    {
        Config c;
        c.goal = 750;
        c.pendingGoal = 300;
        c.pendingGoalDate = u"2025-01-15"_s;
        c.minutesGoal = 20;
        c.pendingMinutesGoal = 10;
        c.pendingMinutesGoalDate = u"2025-01-15"_s;
        c.mockMinutes = 3;
        c.setupComplete = true;
        c.blocking = BlockingDay{true, u"20250114"_s, std::nullopt};
        c.sprint = Sprint::writingMinutes(15, u"20250114"_s).settingBaseline(4);
        c.blockedApps = {u"com.hnc.Discord"_s};
        c.blockedAppPrograms = {{u"com.hnc.Discord"_s,
                                 AppPrograms{{u"/opt/discord/Discord"_s, u"/usr/lib/discord/Discord"_s},
                                             {u"5f1c0a9e"_s}}}};
        // An empty list has to come back empty. If it were left out of the file, reading would
        // fill in the five default domains.
        c.blockedDomains = {};
        c.warningSeconds = 30;
        c.mockWords = 12;
        c.mockDate = u"2025-01-14"_s;
        // Comparing optionals makes an unreadable result fail the test instead of dereferencing
        // nothing.
        QCOMPARE(Config::fromJson(c.toFileBytes()), std::optional(c));
    }

    // A null counts as a missing key, so the goal is 500 again, whereas a value of the wrong type
    // would reject the record.
    void unknownKeysAndNullsAreIgnored()
    {
        const auto c = Config::fromJson(R"({"theme":"dark","goal":null,"pendingGoal":null,"sprint":null})");
        QVERIFY(c);
        QCOMPARE(*c, Config{});
    }

    // The layout is part of the contract: four spaces of indent, keys in alphabetical order, and
    // optional values left out while unset.
    void fileFormat()
    {
        const QByteArray bytes = Config{}.toFileBytes();
        const QList<QByteArray> lines = bytes.split('\n');
        QCOMPARE(lines.first(), "{"_ba);
        QVERIFY(lines.at(1).startsWith("    \"blockedApps\""));
        QStringList keys;
        for (const QByteArray &line : lines) {
            // Nested members and list entries are indented by eight spaces, so their fifth
            // character is a space and not a quote. In a line that starts with "goal", the name
            // begins at 5 and its closing quote is at 9, so four characters are taken.
            if (line.startsWith("    \"")) // top-level members only
                keys << QString::fromUtf8(line.mid(5, line.indexOf('"', 5) - 5));
        }
        const QStringList expected{u"blockedApps"_s,   u"blockedDomains"_s, u"blocking"_s,      u"goal"_s,
                                   u"minutesGoal"_s,   u"mockDate"_s,       u"mockMinutes"_s,   u"mockWords"_s,
                                   u"setupComplete"_s, u"warningSeconds"_s};
        QCOMPARE(keys, expected);
    }
};

QTEST_APPLESS_MAIN(TestConfig)
#include "tst_config.moc"
