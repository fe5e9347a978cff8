/*
 * Checks the native messaging manifests through which browsers find a host program: their JSON for
 * Chromium and Firefox, the folders they belong in, and writing them to disk. The folder functions
 * take a base path and a predicate telling whether a program is present, so the cases describe a
 * machine with a temporary directory and a list of paths. Slots ending in _data supply the rows
 * that Qt Test feeds to the slot of the same name. Each case builds its own directory, so none
 * depends on another having run.
 */
#include "platform/linux/browser/BridgePaths.h"
#include "platform/linux/browser/NativeHostManifests.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestNativeHostManifests : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void manifestNamesTheHostAndOnlyOurExtension()
    {
        // Without a family argument the Chromium form comes back. The space in the path must reach
        // the JSON as it is, with no quoting or escaping. Text that failed to parse would give an
        // empty object and fail the first comparison.
        const QJsonObject manifest
            = QJsonDocument::fromJson(NativeHostManifests::manifest(u"/opt/ink fence/host"_s)).object();
        QCOMPARE(manifest.value(u"name"_s).toString(), u"com.quillstreak.inkfence"_s);
        QCOMPARE(manifest.value(u"path"_s).toString(), u"/opt/ink fence/host"_s);
        QCOMPARE(manifest.value(u"type"_s).toString(), u"stdio"_s);
        QVERIFY(!manifest.value(u"description"_s).toString().isEmpty());
        // The whole array is compared, so an additional origin fails the test as much as a missing
        // one.
        QCOMPARE(manifest.value(u"allowed_origins"_s).toArray(),
                 QJsonArray{u"chrome-extension://jedalebggbnacmnnkbibmpcihecophem/"_s});
        // Browsers on Linux look a host up by file name, so this has to be the name value above
        // plus .json.
        QCOMPARE(NativeHostManifests::fileName(), u"com.quillstreak.inkfence.json"_s);

        // Firefox refuses a manifest that also holds allowed_origins.
        const QByteArray written
            = NativeHostManifests::manifest(u"/opt/ink fence/host"_s, NativeHostManifests::Family::Firefox);
        const QJsonObject firefox = QJsonDocument::fromJson(written).object();
        // Firefox knows an extension by its add-on ID, not by an origin URL.
        QCOMPARE(firefox.value(u"allowed_extensions"_s).toArray(), QJsonArray{u"inkfence@quillstreak.com"_s});
        QVERIFY(!firefox.contains(u"allowed_origins"_s));
        QVERIFY(!manifest.contains(u"allowed_extensions"_s));
        // The Chromium values were checked above, so a key missing from the Firefox form reads as
        // undefined here and does not match.
        for (const QString &key : {u"name"_s, u"path"_s, u"type"_s, u"description"_s})
            QCOMPARE(firefox.value(key), manifest.value(key));
    }

    void firefoxFolderWhenFirefoxIsThere_data()
    {
        QTest::addColumn<bool>("used");          // ~/.mozilla present
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<bool>("written");
        // A Chromium program says nothing about Firefox, so the list stays empty.
        QTest::newRow("neither") << false << QStringList{u"/usr/lib/chromium/chromium"_s} << false;
        // Either sign is enough: here the settings folder without a program, in the next two rows
        // a program without the folder.
        QTest::newRow("used before") << true << QStringList{} << true;
        QTest::newRow("Debian's ESR, never started") << false << QStringList{u"/usr/lib/firefox-esr/firefox-esr"_s}
                                                    << true;
        QTest::newRow("Fedora's") << false << QStringList{u"/usr/lib64/firefox/firefox"_s} << true;
    }
    void firefoxFolderWhenFirefoxIsThere()
    {
        QFETCH(bool, used);
        QFETCH(QStringList, installed);
        QFETCH(bool, written);
        QTemporaryDir home;
        if (used)
            QVERIFY(QDir(home.path()).mkpath(u".mozilla"_s));
        // The predicate matches whole paths, so a row with a program passes only if exactly that
        // path is asked for.
        const QStringList folders
            = NativeHostManifests::firefoxFolders(home.path(), [&](const QString &p) { return installed.contains(p); });
        QCOMPARE(folders, written ? QStringList{home.filePath(u".mozilla/native-messaging-hosts"_s)} : QStringList{});
        // Firefox programs never bring a Chromium folder.
        QCOMPARE(NativeHostManifests::folders(home.path(), [&](const QString &p) { return installed.contains(p); })
                     .filter(u"mozilla"_s),
                 QStringList{});
    }

    void foldersOfTheBrowsersThatAreThere_data()
    {
        QTest::addColumn<QStringList>("settings");  // settings folders present under the config home
        QTest::addColumn<QStringList>("installed"); // programs present
        QTest::addColumn<QStringList>("folders");
        QTest::newRow("none") << QStringList{} << QStringList{} << QStringList{};
        // The lists are compared in order, so the rows also fix the order of the browsers:
        // Chromium comes before Brave here, whichever way they were found.
        QTest::newRow("settings of two")
            << QStringList{u"chromium"_s, u"BraveSoftware/Brave-Browser"_s} << QStringList{}
            << QStringList{u"chromium/NativeMessagingHosts"_s, u"BraveSoftware/Brave-Browser/NativeMessagingHosts"_s};
        QTest::newRow("a program never started yet")
            << QStringList{} << QStringList{u"/opt/google/chrome/chrome"_s}
            << QStringList{u"google-chrome/NativeMessagingHosts"_s};
        // The settings folder and the programs all lead to the same place, which must be listed
        // once.
        QTest::newRow("three Chromium programs, one folder")
            << QStringList{u"chromium"_s}
            << QStringList{u"/usr/lib/chromium/chromium"_s, u"/usr/lib64/chromium-browser/chromium-browser"_s}
            << QStringList{u"chromium/NativeMessagingHosts"_s};
        QTest::newRow("all six")
            << QStringList{u"google-chrome"_s, u"chromium"_s, u"BraveSoftware/Brave-Browser"_s,
                           u"microsoft-edge"_s, u"vivaldi"_s, u"opera"_s}
            << QStringList{}
            << QStringList{u"google-chrome/NativeMessagingHosts"_s, u"chromium/NativeMessagingHosts"_s,
                           u"BraveSoftware/Brave-Browser/NativeMessagingHosts"_s,
                           u"microsoft-edge/NativeMessagingHosts"_s, u"vivaldi/NativeMessagingHosts"_s,
                           u"opera/NativeMessagingHosts"_s};
        // The :file ending is a mark for the test body, which then makes a plain file named
        // vivaldi. Only a directory counts as a browser's settings.
        QTest::newRow("a file where a folder would be") << QStringList{u"vivaldi:file"_s} << QStringList{}
                                                        << QStringList{};
    }
    void foldersOfTheBrowsersThatAreThere()
    {
        QFETCH(QStringList, settings);
        QFETCH(QStringList, installed);
        QFETCH(QStringList, folders);
        // Stands for the config home, not for the user's home as in the Firefox test.
        QTemporaryDir home;
        // Each entry adds one name at the top level, as BraveSoftware/Brave-Browser adds just
        // BraveSoftware. That lets the last check compare the number of names with the number of
        // settings.
        for (const QString &folder : settings) {
            // Chopping the 5 characters of :file turns vivaldi:file into vivaldi. Opening for
            // writing is enough to create the file.
            if (folder.endsWith(u":file"_s))
                QVERIFY(QFile(home.filePath(folder.chopped(5))).open(QIODevice::WriteOnly));
            else
                QVERIFY(QDir(home.path()).mkpath(folder));
        }
        QStringList expected;
        for (const QString &folder : folders)
            expected << home.filePath(folder);
        QCOMPARE(NativeHostManifests::folders(home.path(), [&](const QString &p) { return installed.contains(p); }),
                 expected);
        // Working out the folders creates none.
        QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(),
                 QSet<QString>(settings.begin(), settings.end()).size());
    }

    void writesEachAndLeavesAnUnchangedOneAlone()
    {
        QTemporaryDir home;
        const QStringList folders{home.filePath(u"chromium/NativeMessagingHosts"_s),
                                  home.filePath(u"vivaldi/NativeMessagingHosts"_s)};
        // Only the second folder exists beforehand, so write() has to create the first one,
        // parents included.
        QVERIFY(QDir().mkpath(folders.at(1)));
        const QString first = folders.at(0) + u"/com.quillstreak.inkfence.json"_s;
        const QString second = folders.at(1) + u"/com.quillstreak.inkfence.json"_s;

        NativeHostManifests::Outcome outcome = NativeHostManifests::write(folders, u"/a/host"_s);
        QCOMPARE(outcome, (NativeHostManifests::Outcome{{first, second}, {}}));
        for (const QString &path : {first, second}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), NativeHostManifests::manifest(u"/a/host"_s));
        }

        // The same again touches nothing; a moved host rewrites both.
        const QDateTime written = QFileInfo(first).lastModified();
        // Without the pause, a rewrite could get the same modification time and go unnoticed.
        QTest::qWait(20);
        // A manifest that is already right still counts as written: both paths are reported
        // although the time stays the same.
        QCOMPARE(NativeHostManifests::write(folders, u"/a/host"_s).written.size(), 2);
        QCOMPARE(QFileInfo(first).lastModified(), written);
        QCOMPARE(NativeHostManifests::write(folders, u"/b/host"_s).written.size(), 2);
        QFile moved(second);
        QVERIFY(moved.open(QIODevice::ReadOnly));
        QCOMPARE(moved.readAll(), NativeHostManifests::manifest(u"/b/host"_s));
    }

    void aManifestThatCannotBeWrittenIsSaidSo()
    {
        QTemporaryDir home;
        const QString blocked = home.filePath(u"opera"_s);
        // A plain file in the way makes creating the folder fail even for root, which permission
        // bits would not stop.
        QVERIFY(QFile(blocked).open(QIODevice::WriteOnly)); // a file where the folder goes
        const QString good = home.filePath(u"chromium/NativeMessagingHosts"_s);
        // The blocked folder comes first, so the good one shows that a failure does not end the
        // work on the rest.
        const NativeHostManifests::Outcome outcome
            = NativeHostManifests::write({blocked + u"/NativeMessagingHosts"_s, good}, u"/a/host"_s);
        // Failures are reported as the full path of the manifest, not as its folder.
        QCOMPARE(outcome.failed, QStringList{blocked + u"/NativeMessagingHosts/com.quillstreak.inkfence.json"_s});
        QCOMPARE(outcome.written, QStringList{good + u"/com.quillstreak.inkfence.json"_s});
    }
};

QTEST_GUILESS_MAIN(TestNativeHostManifests)
#include "tst_nativehostmanifests.moc"
