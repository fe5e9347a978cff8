/*
 * Runs one table of command lines, for Chromium and Firefox, through three questions: which
 * options to repeat, which key names the profile, and whether a running browser can be reached.
 * Each row answers all three for the same arguments, so the answers are held to one reading of the
 * command line. The program path comes first in every row and is never among the expected options.
 */
#include "platform/linux/browser/ProfileArguments.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Family = BridgeBrowser::Family;

// Makes the type known to Qt's meta type system, through which the test table stores and fetches
// its values. It has to come before the first use as a column.
Q_DECLARE_METATYPE(BridgeBrowser::Family)

// What of a browser's command line picks its profile: the key it is
// remembered by, and the options that reach that running browser again.
class TestProfileArguments : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void profiles_data()
    {
        QTest::addColumn<Family>("family");
        QTest::addColumn<QStringList>("argv");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("reachable");
        const QString chromium = u"/usr/lib/chromium/chromium"_s;
        const QString firefox = u"/usr/lib/firefox-esr/firefox-esr"_s;

        // An empty key stands for the default profile. Options that do not choose a profile, and
        // addresses, leave no trace in either result.
        QTest::newRow("Chromium's default") << Family::Chromium << QStringList{chromium, u"--enable-x"_s, u"x.test"_s}
                                            << QStringList() << QString() << true;
        QTest::newRow("a data folder of its own")
            << Family::Chromium << QStringList{chromium, u"--user-data-dir=/tmp/p"_s, u"about:blank"_s}
            << QStringList{u"--user-data-dir=/tmp/p"_s} << u"--user-data-dir=/tmp/p"_s << true;
        // The two arguments "--user-data-dir" and "/tmp/p" come back joined by an equals sign, so
        // both spellings give the same key. --no-sandbox is repeated among the options but kept
        // out of the key, as it does not pick a profile.
        QTest::newRow("the value as the next argument, a profile folder, no sandbox")
            << Family::Chromium
            << QStringList{chromium, u"--no-sandbox"_s, u"--user-data-dir"_s, u"/tmp/p"_s,
                           u"--profile-directory=Other"_s}
            << QStringList{u"--no-sandbox"_s, u"--user-data-dir=/tmp/p"_s, u"--profile-directory=Other"_s}
            << u"--user-data-dir=/tmp/p\n--profile-directory=Other"_s << true;
        // Everything after -- is an address, so the scan for options has to stop there.
        QTest::newRow("an address that looks like an option, after --")
            << Family::Chromium << QStringList{chromium, u"--"_s, u"--user-data-dir=/x"_s} << QStringList()
            << QString() << true;
        // With nothing after it the option is dropped, and the result is that of the default
        // profile.
        QTest::newRow("a value missing at the end") << Family::Chromium << QStringList{chromium, u"--user-data-dir"_s}
                                                    << QStringList() << QString() << true;

        QTest::newRow("Firefox's default") << Family::Firefox << QStringList{firefox} << QStringList() << QString()
                                           << true;
        // Firefox's option and value stay two separate arguments, and the key joins them with a
        // line break.
        QTest::newRow("a profile by name") << Family::Firefox << QStringList{firefox, u"-P"_s, u"other"_s}
                                           << QStringList{u"-P"_s, u"other"_s} << u"-P\nother"_s << true;
        // -no-remote is not repeated, but it turns reachable to false while options and key still
        // name the profile.
        QTest::newRow("a profile folder, no remote")
            << Family::Firefox << QStringList{firefox, u"--profile"_s, u"/tmp/ff"_s, u"-no-remote"_s}
            << QStringList{u"--profile"_s, u"/tmp/ff"_s} << u"--profile\n/tmp/ff"_s << false;
        // The key is empty as for the default profile, so the key alone does not tell whether the
        // browser can be reached.
        QTest::newRow("a new instance") << Family::Firefox << QStringList{firefox, u"--new-instance"_s}
                                        << QStringList() << QString() << false;
        QTest::newRow("Chromium's options mean nothing to Firefox")
            << Family::Firefox << QStringList{firefox, u"--user-data-dir=/tmp/p"_s} << QStringList() << QString()
            << true;
    }
    void profiles()
    {
        QFETCH(Family, family);
        QFETCH(QStringList, argv);
        QFETCH(QStringList, options);
        QFETCH(QString, key);
        QFETCH(bool, reachable);
        QCOMPARE(ProfileArguments::of(family, argv), options);
        QCOMPARE(ProfileArguments::key(family, argv), key);
        QCOMPARE(ProfileArguments::reachesRunning(family, argv), reachable);
    }
};

QTEST_GUILESS_MAIN(TestProfileArguments)
#include "tst_profilearguments.moc"
