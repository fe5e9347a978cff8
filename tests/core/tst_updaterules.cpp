/*
 * Checks three small sets of update rules that need neither network nor storage. UpdateSetup
 * accepts a feed address and key only when both are right, UpdateReminder reads back a remembered
 * update against the running build, and UpdatePolicy answers yes or no from flags. Bad input
 * yields an empty result, not an error, so each table lists the ways a value can be wrong next to
 * the ones that are right.
 */
#include "UpdatePolicy.h"
#include "UpdateReminder.h"
#include "UpdateSetup.h"

#include <QTest>
#include <QVariantMap>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(UpdateReminder::Reading)

namespace {

// Base64 for `n` bytes.
QString keyOf(int n)
{
    return QString::fromLatin1(QByteArray(n, '\x5a').toBase64());
}

} // namespace

// The pure rules of updates: what a build must supply, how a remembered
// update is read back, and when installing waits.
class TestUpdateRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void setup_data()
    {
        QTest::addColumn<QString>("feed");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("configured");
        const QString feed = u"https://updates.example.com/inkfence/feed.xml"_s;
        QTest::newRow("both right") << feed << keyOf(32) << true;
        QTest::newRow("no feed") << QString() << keyOf(32) << false;
        QTest::newRow("plain http") << u"http://updates.example.com/feed.xml"_s << keyOf(32) << false;
        // QUrl turns a scheme into lower case, so this is refused only if the address is examined
        // as it was written.
        QTest::newRow("scheme in capitals") << u"HTTPS://updates.example.com/feed.xml"_s << keyOf(32) << false;
        QTest::newRow("no host") << u"https:///feed.xml"_s << keyOf(32) << false;
        QTest::newRow("not an address") << u"https://exa mple.com/feed.xml"_s << keyOf(32) << false;
        QTest::newRow("no key") << feed << QString() << false;
        // 31, 32 and 33 bytes all encode to 44 characters, so the key has to be decoded before its
        // size can be judged.
        QTest::newRow("31 bytes") << feed << keyOf(31) << false;
        QTest::newRow("33 bytes") << feed << keyOf(33) << false;
        // One character is swapped for another outside the alphabet, which keeps the length at 44.
        QTest::newRow("not Base64") << feed << (u"*"_s + keyOf(32).mid(1)) << false;
        QTest::newRow("64-byte secret key by mistake") << feed << keyOf(64) << false;
    }
    void setup()
    {
        QFETCH(QString, feed);
        QFETCH(QString, key);
        QFETCH(bool, configured);
        const auto s = UpdateSetup::from(feed, key);
        QCOMPARE(s.has_value(), configured);
        if (s) {
            QCOMPARE(s->feed, QUrl(feed));
            QCOMPARE(s->publicKey, QByteArray(32, '\x5a'));
        }
    }

    void reminder_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("running");
        QTest::addColumn<UpdateReminder::Reading>("reading");
        // A default Reading is the expected answer wherever there is nothing to remind of.
        const UpdateReminder::Reading gone;
        QTest::newRow("newer build") << UpdateReminder::stored(u"0.2.0"_s, u"0.2"_s) << u"0.1.0"_s
                                     << UpdateReminder::Reading{true, u"0.2"_s};
        // The build decides, not the displayed version, and an equal build counts as installed.
        QTest::newRow("installed since") << UpdateReminder::stored(u"0.2.0"_s, u"0.2"_s) << u"0.2.0"_s << gone;
        QTest::newRow("older than running") << UpdateReminder::stored(u"0.1.9"_s, u"0.1.9"_s) << u"0.2.0"_s << gone;
        // Written out by hand, these maps pin the keys "build" and "version" of the stored form.
        QTest::newRow("no build") << QVariant(QVariantMap{{u"version"_s, u"0.2"_s}}) << u"0.1.0"_s << gone;
        // QVariant would convert 7 to text on request, so the stored type itself has to be
        // checked.
        QTest::newRow("build not text")
            << QVariant(QVariantMap{{u"build"_s, 7}, {u"version"_s, u"0.2"_s}}) << u"0.1.0"_s << gone;
        // The version is only for display. Without a usable one the reminder stays, with no
        // version to show.
        QTest::newRow("no version") << QVariant(QVariantMap{{u"build"_s, u"0.2.0"_s}}) << u"0.1.0"_s
                                    << UpdateReminder::Reading{true, std::nullopt};
        QTest::newRow("version not text")
            << QVariant(QVariantMap{{u"build"_s, u"0.2.0"_s}, {u"version"_s, 2}}) << u"0.1.0"_s
            << UpdateReminder::Reading{true, std::nullopt};
        QTest::newRow("not a dictionary") << QVariant(u"0.2.0"_s) << u"0.1.0"_s << gone;
        QTest::newRow("nothing stored") << QVariant() << u"0.1.0"_s << gone;
        // With no running build to compare against, nothing can be called newer.
        QTest::newRow("running build unknown") << UpdateReminder::stored(u"0.2.0"_s, u"0.2"_s) << QString() << gone;
    }
    void reminder()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, running);
        QFETCH(UpdateReminder::Reading, reading);
        QCOMPARE(UpdateReminder::read(stored, running), reading);
    }

    void policy()
    {
        QVERIFY(UpdatePolicy::mayInstall(false));
        QVERIFY(!UpdatePolicy::mayInstall(true));
        // All four combinations are tried. Termination is cancelled only when both flags are true.
        QVERIFY(UpdatePolicy::mustCancelTermination(true, true));
        QVERIFY(!UpdatePolicy::mustCancelTermination(true, false));
        QVERIFY(!UpdatePolicy::mustCancelTermination(false, true));
        QVERIFY(!UpdatePolicy::mustCancelTermination(false, false));
    }
};

QTEST_APPLESS_MAIN(TestUpdateRules)
#include "tst_updaterules.moc"
