/*
 * Checks the native messaging manifests that let browsers start the Inkfence host: what one
 * contains, which home folders should get one, and when a system manifest makes the home copy
 * unnecessary. The tests that touch the disk build a throwaway home, and where needed a system
 * root, and pass a lambda that answers which programs are installed, so the machine they run on
 * does not sway the result. A list of folders, looked up or made by hand, goes into the write
 * call, and its outcome is compared with the files then found on disk. No state passes from one
 * test to the next.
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

namespace {

// Reduces folders to their paths in the same order, so that a test can compare them as a
// QStringList, where order and duplicates count.
QStringList paths(const QList<NativeHostManifests::Folder> &folders)
{
    QStringList result;
    for (const NativeHostManifests::Folder &folder : folders)
        result << folder.path;
    return result;
}

// The reverse of paths(): each folder gets an empty list of system folders, so write() has no
// system manifest to weigh and the home is the only place in question.
QList<NativeHostManifests::Folder> alone(const QStringList &paths)
{
    QList<NativeHostManifests::Folder> result;
    for (const QString &path : paths)
        result << NativeHostManifests::Folder{path, {}};
    return result;
}

// The parent folders are made first because opening a file for writing does not create them. A
// short or failed write makes the sizes differ (write() returns -1 on error), so callers can wrap
// the whole call in QVERIFY. An existing file is truncated, and the QFile closes on return.
bool makeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly)
        && file.write(content) == content.size();
}

// An unreadable or missing file gives an empty array, the same as an empty file. Compared with a
// manifest, which has content, either one fails the test.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table for the
// slot of the same name, which then runs once per row. A QCOMPARE or QVERIFY that fails returns
// from the slot at once, so later lines may rely on what was checked before them.
class TestNativeHostManifests : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void manifestNamesTheHostAndOnlyOurExtension()
    {
        // The manifest is parsed back instead of compared as text, so key order and spacing are
        // free to change. The space in the path shows that it is stored as it is, without quoting
        // or escaping for a shell.
        const QJsonObject manifest
            = QJsonDocument::fromJson(NativeHostManifests::manifest(u"/opt/ink fence/host"_s)).object();
        QCOMPARE(manifest.value(u"name"_s).toString(), u"com.quillstreak.inkfence"_s);
        QCOMPARE(manifest.value(u"path"_s).toString(), u"/opt/ink fence/host"_s);
        QCOMPARE(manifest.value(u"type"_s).toString(), u"stdio"_s);
        QVERIFY(!manifest.value(u"description"_s).toString().isEmpty());
        // The whole array is compared, so a second origin beside ours would fail as surely as a
        // wrong one.
        QCOMPARE(manifest.value(u"allowed_origins"_s).toArray(),
                 QJsonArray{u"chrome-extension://jedalebggbnacmnnkbibmpcihecophem/"_s});
        // Browsers find a manifest by its file name, which has to be the host name checked above
        // plus .json.
        QCOMPARE(NativeHostManifests::fileName(), u"com.quillstreak.inkfence.json"_s);

        // Firefox refuses a manifest that also holds allowed_origins.
        const QByteArray written
            = NativeHostManifests::manifest(u"/opt/ink fence/host"_s, NativeHostManifests::Family::Firefox);
        const QJsonObject firefox = QJsonDocument::fromJson(written).object();
        QCOMPARE(firefox.value(u"allowed_extensions"_s).toArray(), QJsonArray{u"inkfence@quillstreak.com"_s});
        QVERIFY(!firefox.contains(u"allowed_origins"_s));
        // The separation holds the other way too: the default family, used for the first manifest,
        // is the Chromium one and must not carry Firefox's key.
        QVERIFY(!manifest.contains(u"allowed_extensions"_s));
        // Apart from the list of permitted extensions, both families must describe the same host
        // in the same words.
        for (const QString &key : {u"name"_s, u"path"_s, u"type"_s, u"description"_s})
            QCOMPARE(firefox.value(key), manifest.value(key));
    }

    void firefoxFolderWhenFirefoxIsThere_data()
    {
        QTest::addColumn<bool>("used");          // ~/.mozilla present
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<bool>("written");
        // An installed Chromium is no sign of Firefox, so this row expects no folder although a
        // browser is present.
        QTest::newRow("neither") << false << QStringList{u"/usr/lib/chromium/chromium"_s} << false;
        QTest::newRow("used before") << true << QStringList{} << true;
        // Here ~/.mozilla does not exist, yet the folder inside it is expected: an installed
        // program is enough, so that the manifest is already there at the first start.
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
        // Stands in for a look at the real disk: only paths listed in the row count as installed,
        // whatever the machine running the test has.
        const auto isInstalled = [&](const QString &p) { return installed.contains(p); };
        const QStringList folders = paths(NativeHostManifests::firefoxFolders(home.path(), isInstalled));
        QCOMPARE(folders, written ? QStringList{home.filePath(u".mozilla/native-messaging-hosts"_s)} : QStringList{});
        // Firefox programs never bring a Chromium folder.
        QCOMPARE(paths(NativeHostManifests::folders(home.path(), isInstalled)).filter(u"mozilla"_s), QStringList{});
    }

    void foldersOfTheBrowsersThatAreThere_data()
    {
        QTest::addColumn<QStringList>("settings");  // settings folders present under the config home
        QTest::addColumn<QStringList>("installed"); // programs present
        QTest::addColumn<QStringList>("folders");
        QTest::newRow("none") << QStringList{} << QStringList{} << QStringList{};
        // The expected lists are compared in order, so these rows also fix the order in which
        // browsers are reported, Chromium before Brave here.
        QTest::newRow("settings of two")
            << QStringList{u"chromium"_s, u"BraveSoftware/Brave-Browser"_s} << QStringList{}
            << QStringList{u"chromium/NativeMessagingHosts"_s, u"BraveSoftware/Brave-Browser/NativeMessagingHosts"_s};
        QTest::newRow("a program never started yet")
            << QStringList{} << QStringList{u"/opt/google/chrome/chrome"_s}
            << QStringList{u"google-chrome/NativeMessagingHosts"_s};
        // The settings folder and both program paths point to the same browser folder, which must
        // be listed once. A duplicate would make the lists differ in length.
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
        // The :file ending is a convention of this table: the test below creates a plain file
        // named vivaldi instead of a folder, and such a file must not pass for a settings folder.
        QTest::newRow("a file where a folder would be") << QStringList{u"vivaldi:file"_s} << QStringList{}
                                                        << QStringList{};
    }
    void foldersOfTheBrowsersThatAreThere()
    {
        QFETCH(QStringList, settings);
        QFETCH(QStringList, installed);
        QFETCH(QStringList, folders);
        QTemporaryDir home;
        for (const QString &folder : settings) {
            // Chopping 5 characters takes off ":file", so "vivaldi:file" creates the file
            // "vivaldi". Opening for writing is what creates it, and the temporary QFile closes it
            // again at the end of the statement.
            if (folder.endsWith(u":file"_s))
                QVERIFY(QFile(home.filePath(folder.chopped(5))).open(QIODevice::WriteOnly));
            else
                QVERIFY(QDir(home.path()).mkpath(folder));
        }
        QStringList expected;
        for (const QString &folder : folders)
            expected << home.filePath(folder);
        const auto isInstalled = [&](const QString &p) { return installed.contains(p); };
        // The temporary folder itself plays the config home here, so the expected paths have no
        // .config in them.
        QCOMPARE(paths(NativeHostManifests::folders(home.path(), isInstalled)), expected);
        // Working out the folders creates none.
        QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(),
                 QSet<QString>(settings.begin(), settings.end()).size());
    }

    void eachBrowserWithTheSystemFoldersItReads_data()
    {
        QTest::addColumn<QString>("settings"); // the one settings folder in the home
        QTest::addColumn<QStringList>("system");
        QTest::newRow("Chromium") << u".config/chromium"_s << QStringList{u"etc/chromium/native-messaging-hosts"_s};
        // A beta channel has a settings folder of its own but shares the system folder of the
        // stable browser.
        QTest::newRow("Chrome Beta") << u".config/google-chrome-beta"_s
                                     << QStringList{u"etc/opt/chrome/native-messaging-hosts"_s};
        QTest::newRow("Edge") << u".config/microsoft-edge"_s << QStringList{u"etc/opt/edge/native-messaging-hosts"_s};
        QTest::newRow("Vivaldi") << u".config/vivaldi"_s << QStringList{u"etc/opt/vivaldi/native-messaging-hosts"_s};
        QTest::newRow("Brave, which has none") << u".config/BraveSoftware/Brave-Browser"_s << QStringList{};
        // Both library folders are expected, in this order, since a Firefox build may read either
        // one depending on how it was packaged.
        QTest::newRow("Firefox") << u".mozilla"_s
                                 << QStringList{u"usr/lib/mozilla/native-messaging-hosts"_s,
                                                u"usr/lib64/mozilla/native-messaging-hosts"_s};
    }
    void eachBrowserWithTheSystemFoldersItReads()
    {
        QFETCH(QString, settings);
        QFETCH(QStringList, system);
        QTemporaryDir home;
        QTemporaryDir root;
        QVERIFY(QDir(home.path()).mkpath(settings));
        // With no program installed, the settings folder made above is the only reason for a
        // browser to be found.
        const auto none = [](const QString &) { return false; };
        // The two calls take different bases: folders() wants the config home, firefoxFolders()
        // the home itself, as .mozilla lies outside .config. Both put their system folders under
        // the temporary root.
        const QList<NativeHostManifests::Folder> found
            = NativeHostManifests::folders(home.filePath(u".config"_s), none, root.path())
            + NativeHostManifests::firefoxFolders(home.path(), none, root.path());
        // Exactly one browser must answer to the settings folder. This also guards the call to
        // first() below, which needs a list that is not empty.
        QCOMPARE(found.size(), 1);
        QStringList expected;
        for (const QString &folder : system)
            expected << root.filePath(folder);
        // None of the system folders was created under the root, so they must be listed whether or
        // not they exist.
        QCOMPARE(found.first().system, expected);
    }

    // The browsers take a user's manifest over the system's: where the
    // package's names this very host, the home gets none, and one an
    // Inkfence wrote there before goes. Anything else in the system folder
    // does not count.
    void aSystemManifestOfThisHostLeavesTheHomeOut_data()
    {
        QTest::addColumn<bool>("firefox");
        QTest::addColumn<QString>("systemFolder"); // under the system root
        QTest::addColumn<QString>("system");       // what the system manifest is
        QTest::addColumn<QString>("before");       // what the home held
        QTest::addColumn<bool>("leftToSystem");
        const QString chromium = u"etc/chromium/native-messaging-hosts"_s;
        const QString mozilla = u"usr/lib/mozilla/native-messaging-hosts"_s;
        QTest::newRow("none") << false << chromium << u"none"_s << u"none"_s << false;
        QTest::newRow("the package's, a fresh home") << false << chromium << u"this host"_s << u"none"_s << true;
        QTest::newRow("the package's, ours from before goes") << false << chromium << u"this host"_s << u"ours"_s
                                                              << true;
        // The home manifest names a host at another path but is still an Inkfence's, so it is
        // removed. In the next row the home is left to the system just the same, yet the file
        // there stays because it belongs to someone else.
        QTest::newRow("the package's, another Inkfence's goes")
            << false << chromium << u"this host"_s << u"another Inkfence's"_s << true;
        QTest::newRow("the package's, someone else's stays")
            << false << chromium << u"this host"_s << u"someone else's"_s << true;
        QTest::newRow("the package's, through links") << false << chromium << u"this host, linked"_s << u"ours"_s
                                                      << true;
        QTest::newRow("naming another host") << false << chromium << u"another host"_s << u"ours"_s << false;
        QTest::newRow("a link a removed package left") << false << chromium << u"dangling link"_s << u"none"_s
                                                       << false;
        QTest::newRow("not a manifest") << false << chromium << u"not JSON"_s << u"ours"_s << false;
        QTest::newRow("for another extension") << false << chromium << u"another extension"_s << u"none"_s << false;
        QTest::newRow("Firefox, the package's") << true << mozilla << u"this host"_s << u"ours"_s << true;
        // The manifest lies only in the second of Firefox's two system folders, so looking at the
        // first alone would miss it.
        QTest::newRow("Firefox built for lib64") << true << u"usr/lib64/mozilla/native-messaging-hosts"_s
                                                 << u"this host"_s << u"none"_s << true;
        QTest::newRow("Firefox, the Chromium kind") << true << mozilla << u"other family's"_s << u"none"_s << false;
    }
    void aSystemManifestOfThisHostLeavesTheHomeOut()
    {
        QFETCH(bool, firefox);
        QFETCH(QString, systemFolder);
        QFETCH(QString, system);
        QFETCH(QString, before);
        QFETCH(bool, leftToSystem);
        using NativeHostManifests::Family;
        const Family family = firefox ? Family::Firefox : Family::Chromium;
        QTemporaryDir root;
        const QString host = root.filePath(u"usr/lib/inkfence/inkfence-browser-host"_s);
        const QString otherHost = root.filePath(u"opt/old/inkfence-browser-host"_s);
        // Both hosts really exist and have the same content, so only their paths tell them apart,
        // and a row cannot pass merely because the other host is missing.
        QVERIFY(makeFile(host, "host") && makeFile(otherHost, "host"));
        // QFile::link takes the target first and the new link second. It makes no folders, so it
        // has to follow makeFile(), which created usr/lib. The host can now be reached by two
        // paths.
        QVERIFY(QFile::link(root.filePath(u"usr/lib/inkfence"_s), root.filePath(u"usr/lib/inkfence-link"_s)));

        const QString systemFile = root.filePath(systemFolder + u"/com.quillstreak.inkfence.json"_s);
        // Needed for the rows that place a link here, as linking fails without the folder. In the
        // "none" row, which matches no branch below, the folder just stays empty.
        QVERIFY(QDir().mkpath(QFileInfo(systemFile).path()));
        const Family otherFamily = firefox ? Family::Chromium : Family::Firefox;
        if (system == u"this host"_s) {
            QVERIFY(makeFile(systemFile, NativeHostManifests::manifest(host, family)));
        } else if (system == u"this host, linked"_s) {
            // As the package lays it out: a link to its manifest, naming the
            // host by another way to it.
            const QString shipped = root.filePath(u"usr/share/inkfence/com.quillstreak.inkfence.json"_s);
            QVERIFY(makeFile(shipped, NativeHostManifests::manifest(
                                          root.filePath(u"usr/lib/inkfence-link/inkfence-browser-host"_s), family)));
            QVERIFY(QFile::link(shipped, systemFile));
        } else if (system == u"another host"_s) {
            QVERIFY(makeFile(systemFile, NativeHostManifests::manifest(otherHost, family)));
        } else if (system == u"dangling link"_s) {
            // The target is never created. On Linux a symbolic link can be made all the same,
            // which gives an entry in the folder that leads to no file.
            QVERIFY(QFile::link(root.filePath(u"usr/share/inkfence/gone.json"_s), systemFile));
        } else if (system == u"not JSON"_s) {
            // Losing its last three bytes, the JSON object is no longer closed and does not parse,
            // although it began as the right manifest for this host.
            QVERIFY(makeFile(systemFile, NativeHostManifests::manifest(host, family).chopped(3)));
        } else if (system == u"another extension"_s) {
            QByteArray another = NativeHostManifests::manifest(host, family);
            // Only the extension's id changes, for another of the same length. Name and host path
            // still match, so a check of those two alone would wrongly leave the home to this
            // manifest.
            another.replace("jedalebggbnacmnnkbibmpcihecophem", "abcdefghijklmnopabcdefghijklmnop");
            QVERIFY(makeFile(systemFile, another));
        } else if (system == u"other family's"_s) {
            // The right host in the right folder, but with allowed_origins where Firefox expects
            // allowed_extensions, so Firefox could not use it and the home still needs its own.
            QVERIFY(makeFile(systemFile, NativeHostManifests::manifest(host, otherFamily)));
        }

        // The browser's settings folder in the home, as after its first start.
        const QString home = root.filePath(u"home/me"_s);
        QVERIFY(QDir(home).mkpath(firefox ? u".mozilla"_s : u".config/chromium"_s));
        const auto none = [](const QString &) { return false; };
        const QList<NativeHostManifests::Folder> folders
            = firefox ? NativeHostManifests::firefoxFolders(home, none, root.path())
                      : NativeHostManifests::folders(home + u"/.config"_s, none, root.path());
        QCOMPARE(folders.size(), 1);
        const QString userFile = folders.first().path + u"/com.quillstreak.inkfence.json"_s;
        // It has our host name, but its path ends in a program of another name, while host and
        // otherHost both end in inkfence-browser-host. That is what sets a stranger's file apart
        // from one of another Inkfence.
        const QByteArray someoneElses = R"({"name": "com.quillstreak.inkfence", "path": "/home/me/my-host"})";
        if (before == u"ours"_s)
            QVERIFY(makeFile(userFile, NativeHostManifests::manifest(host, family)));
        else if (before == u"another Inkfence's"_s)
            QVERIFY(makeFile(userFile, NativeHostManifests::manifest(otherHost, family)));
        else if (before == u"someone else's"_s)
            QVERIFY(makeFile(userFile, someoneElses));

        const NativeHostManifests::Outcome outcome = NativeHostManifests::write(folders, host, family);
        // Leaving a manifest to the system is not a failure, so this list stays empty in every
        // row.
        QCOMPARE(outcome.failed, QStringList{});
        if (!leftToSystem) {
            QCOMPARE(outcome.written, QStringList{userFile});
            // The content is checked as well as the report, since a home manifest from before may
            // already have been there.
            QCOMPARE(contentOf(userFile), NativeHostManifests::manifest(host, family));
            return;
        }
        // The path is reported even where the home never had a file, and also where someone else's
        // file was kept: the entry says that the system's manifest serves, not that something was
        // deleted.
        QCOMPARE(outcome.leftToSystem, QStringList{userFile});
        QCOMPARE(outcome.written, QStringList{});
        if (before == u"someone else's"_s) {
            QCOMPARE(contentOf(userFile), someoneElses);
        } else {
            QVERIFY(!QFileInfo::exists(userFile));
            // Nor the folder made for it.
            QVERIFY(!QFileInfo::exists(folders.first().path));
        }
    }

    void writesEachAndLeavesAnUnchangedOneAlone()
    {
        QTemporaryDir home;
        const QStringList folders{home.filePath(u"chromium/NativeMessagingHosts"_s),
                                  home.filePath(u"vivaldi/NativeMessagingHosts"_s)};
        // Only the second folder exists beforehand, so the write below has to create the first one
        // itself and cope with the second being there.
        QVERIFY(QDir().mkpath(folders.at(1)));
        const QString first = folders.at(0) + u"/com.quillstreak.inkfence.json"_s;
        const QString second = folders.at(1) + u"/com.quillstreak.inkfence.json"_s;

        NativeHostManifests::Outcome outcome = NativeHostManifests::write(alone(folders), u"/a/host"_s);
        // The inner parentheses keep the commas in the braces from being read as separators of the
        // macro's arguments. Written paths come in the order of the folders given, with nothing
        // failed or left to the system.
        QCOMPARE(outcome, (NativeHostManifests::Outcome{{first, second}, {}, {}}));
        for (const QString &path : {first, second}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), NativeHostManifests::manifest(u"/a/host"_s));
        }

        // The same again touches nothing; a moved host rewrites both.
        const QDateTime written = QFileInfo(first).lastModified();
        // Lets the clock move on, so that a rewrite would show as a later modification time.
        // Without the pause, two writes in quick succession could carry the same time and the
        // check would prove nothing.
        QTest::qWait(20);
        // An unchanged manifest still counts as written: the list holds 2 paths although the time
        // compared next shows that the first file was not touched.
        QCOMPARE(NativeHostManifests::write(alone(folders), u"/a/host"_s).written.size(), 2);
        QCOMPARE(QFileInfo(first).lastModified(), written);
        QCOMPARE(NativeHostManifests::write(alone(folders), u"/b/host"_s).written.size(), 2);
        QFile moved(second);
        QVERIFY(moved.open(QIODevice::ReadOnly));
        QCOMPARE(moved.readAll(), NativeHostManifests::manifest(u"/b/host"_s));
    }

    void aManifestThatCannotBeWrittenIsSaidSo()
    {
        QTemporaryDir home;
        const QString blocked = home.filePath(u"opera"_s);
        // A plain file at this path makes it impossible to create a folder below it, whatever
        // rights the user running the test has.
        QVERIFY(QFile(blocked).open(QIODevice::WriteOnly)); // a file where the folder goes
        const QString good = home.filePath(u"chromium/NativeMessagingHosts"_s);
        // The blocked folder comes first on purpose: the good one after it must still get its
        // manifest, so one failure may not end the loop over the folders.
        const NativeHostManifests::Outcome outcome
            = NativeHostManifests::write(alone({blocked + u"/NativeMessagingHosts"_s, good}), u"/a/host"_s);
        // Failures are given as the full path of the manifest, like the written ones, not as the
        // folder that could not be made.
        QCOMPARE(outcome.failed, QStringList{blocked + u"/NativeMessagingHosts/com.quillstreak.inkfence.json"_s});
        QCOMPARE(outcome.written, QStringList{good + u"/com.quillstreak.inkfence.json"_s});
    }
};

// Runs without a GUI application, so no display is needed. The moc output is included after the
// class because Q_OBJECT stands in a source file and the generated code needs the full definition.
QTEST_GUILESS_MAIN(TestNativeHostManifests)
#include "tst_nativehostmanifests.moc"
