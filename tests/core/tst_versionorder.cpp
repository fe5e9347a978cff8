/*
 * Checks pairs of version texts in both directions, then uses the same comparison to sort a whole
 * list. The rows of compare_data() feed compare(), which asks for the ordering and for isNewer()
 * with the arguments both ways round, so an order that is right one way only still fails. The
 * cases cover release parts, pre-release identifiers, build metadata and plain build numbers. No
 * state is shared between the tests.
 */
#include "VersionOrder.h"

#include <QTest>

using namespace Qt::StringLiterals;

// The order releases and builds are ranked by.
class TestVersionOrder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void compare_data()
    {
        QTest::addColumn<QString>("lower");
        QTest::addColumn<QString>("higher"); // equal to `lower` when `same`
        QTest::addColumn<bool>("same");
        // Both helpers fix the `same` column, so a row added through `below` must put the lower
        // version first.
        const auto below = [](const char *name, const char *a, const char *b) {
            QTest::newRow(name) << QString::fromLatin1(a) << QString::fromLatin1(b) << false;
        };
        const auto equal = [](const char *name, const char *a, const char *b) {
            QTest::newRow(name) << QString::fromLatin1(a) << QString::fromLatin1(b) << true;
        };
        below("a further part", "1.2", "1.2.1");
        below("numbers, not letters", "1.9", "1.10");
        below("1.2.1 before 1.10", "1.2.1", "1.10");
        below("major first", "1.99.99", "2.0");
        below("build numbers", "41", "412");
        // The first number is the largest an unsigned 64-bit integer holds. Read into one, the
        // second would overflow, so parts have to be compared without a fixed width.
        below("longer than 64 bits", "18446744073709551615", "18446744073709551616");
        below("pre-release before its release", "1.2.0-beta", "1.2.0");
        below("pre-release of a later version", "1.2.0", "1.2.1-alpha");
        below("pre-release numbers as numbers", "1.2.0-beta.2", "1.2.0-beta.10");
        below("alpha before beta", "1.0.0-alpha", "1.0.0-beta");
        below("fewer identifiers first", "1.0.0-alpha", "1.0.0-alpha.1");
        below("numbers before words", "1.0.0-alpha.1", "1.0.0-alpha.beta");
        below("beta before rc", "1.0.0-beta.11", "1.0.0-rc.1");
        below("no version below any", "", "0.0.1");
        below("numbers before words in the release", "1.2", "1.x");
        equal("a missing part is 0", "1.2", "1.2.0");
        equal("leading zeros", "1.02", "1.2");
        equal("build metadata ignored", "1.2.0+linux.7", "1.2.0");
        equal("letters ignore case", "1.0.0-RC.1", "1.0.0-rc.1");
        equal("spaces around", " 1.2 ", "1.2");
        equal("identical", "0.1.0", "0.1.0");
    }
    void compare()
    {
        QFETCH(QString, lower);
        QFETCH(QString, higher);
        QFETCH(bool, same);
        if (same) {
            QVERIFY(VersionOrder::compare(lower, higher) == std::weak_ordering::equivalent);
            QVERIFY(VersionOrder::compare(higher, lower) == std::weak_ordering::equivalent);
            // Versions that rank equal are not newer, even when their texts differ, as with
            // "1.2.0+linux.7" and "1.2.0".
            QVERIFY(!VersionOrder::isNewer(higher, lower));
        } else {
            QVERIFY(VersionOrder::compare(lower, higher) == std::weak_ordering::less);
            QVERIFY(VersionOrder::compare(higher, lower) == std::weak_ordering::greater);
            QVERIFY(VersionOrder::isNewer(higher, lower));
            QVERIFY(!VersionOrder::isNewer(lower, higher));
        }
    }

    // Sorting a shuffled list by the order gives the list back.
    void sortsAChain()
    {
        // No two entries may rank equal: std::sort is not stable, so "1.2" beside "1.2.0" could
        // come back in either order.
        const QStringList chain{u"0.9"_s,         u"1.0.0-alpha"_s, u"1.0.0-alpha.1"_s, u"1.0.0-alpha.beta"_s,
                                u"1.0.0-beta"_s,  u"1.0.0-beta.2"_s, u"1.0.0-beta.11"_s, u"1.0.0-rc.1"_s,
                                u"1.0.0"_s,       u"1.0.1"_s,        u"1.2"_s,           u"1.10"_s};
        // Each index from 0 to 11 appears once, and no entry starts at its final place.
        QStringList shuffled{chain[7], chain[2], chain[11], chain[0], chain[9], chain[4],
                             chain[1], chain[10], chain[5], chain[3], chain[8], chain[6]};
        std::sort(shuffled.begin(), shuffled.end(),
                  [](const QString &a, const QString &b) { return VersionOrder::compare(a, b) < 0; });
        QCOMPARE(shuffled, chain);
    }
};

QTEST_APPLESS_MAIN(TestVersionOrder)
#include "tst_versionorder.moc"
