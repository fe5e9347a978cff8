#include "platform/linux/desktop/UnitEnvironment.h"

#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

using Variables = UnitEnvironment::Variables;

// Displays named "gone" have no server left.
bool there(const QByteArray &, const QByteArray &value, const Variables &)
{
    return !value.contains("gone");
}

} // namespace

class TestUnitEnvironment : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aRestartRunsWithTheFirstRunsVariables_data()
    {
        QTest::addColumn<QByteArrayList>("now");
        QTest::addColumn<QByteArrayList>("expected"); // empty: nothing to change
        QTest::newRow("as the first run") << QByteArrayList{"PATH=/usr/bin", "XDG_DATA_HOME=/home/w/.local/share", "DISPLAY=:0"}
                                          << QByteArrayList{};
        QTest::newRow("another data folder")
            << QByteArrayList{"PATH=/usr/bin", "XDG_DATA_HOME=/tmp/empty", "DISPLAY=:0"}
            << QByteArrayList{"PATH=/usr/bin", "DISPLAY=:0", "XDG_DATA_HOME=/home/w/.local/share"};
        QTest::newRow("the data folder unset")
            << QByteArrayList{"PATH=/usr/bin", "DISPLAY=:0"}
            << QByteArrayList{"PATH=/usr/bin", "DISPLAY=:0", "XDG_DATA_HOME=/home/w/.local/share"};
        QTest::newRow("a library preloaded")
            << QByteArrayList{"XDG_DATA_HOME=/home/w/.local/share", "DISPLAY=:0", "LD_PRELOAD=/tmp/x.so"}
            << QByteArrayList{"DISPLAY=:0", "XDG_DATA_HOME=/home/w/.local/share"};
        QTest::newRow("a display that isn't there")
            << QByteArrayList{"XDG_DATA_HOME=/home/w/.local/share", "DISPLAY=:99"}
            << QByteArrayList{"DISPLAY=:0", "XDG_DATA_HOME=/home/w/.local/share"};
    }
    void aRestartRunsWithTheFirstRunsVariables()
    {
        QFETCH(QByteArrayList, now);
        QFETCH(QByteArrayList, expected);
        const Variables kept{{"XDG_DATA_HOME", "/home/w/.local/share"}, {"DISPLAY", ":0"}, {"LD_PRELOAD", std::nullopt}};
        const std::optional<QByteArrayList> fixed = UnitEnvironment::corrected(now, kept, there);
        if (expected.isEmpty()) {
            QVERIFY2(!fixed, fixed ? fixed->join(' ').constData() : "");
            return;
        }
        QVERIFY(fixed);
        QByteArrayList sorted = *fixed;
        std::sort(sorted.begin(), sorted.end());
        std::sort(expected.begin(), expected.end());
        QCOMPARE(sorted, expected);
    }

    // A new session's display, where the kept one's server has gone, is
    // this start's to use: the kept one would leave no Inkfence at all.
    void aKeptDisplayThatIsGoneGivesWay()
    {
        const Variables kept{{"DISPLAY", ":gone"}, {"XDG_DATA_HOME", "/home/w/.local/share"}};
        QVERIFY(!UnitEnvironment::corrected({"DISPLAY=:1", "XDG_DATA_HOME=/home/w/.local/share"}, kept, there));
        const std::optional<QByteArrayList> fixed =
            UnitEnvironment::corrected({"DISPLAY=:1", "XDG_DATA_HOME=/tmp/empty"}, kept, there);
        QVERIFY(fixed && fixed->contains("DISPLAY=:1") && fixed->contains("XDG_DATA_HOME=/home/w/.local/share"));
    }
};

QTEST_GUILESS_MAIN(TestUnitEnvironment)
#include "tst_unitenvironment.moc"
