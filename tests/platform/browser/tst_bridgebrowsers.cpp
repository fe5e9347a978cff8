/*
 * Tests how the browser bridge recognises browsers and finds its own parts. Programs, process
 * names and process ids are mapped to browser ids, with an empty string for anything that is no
 * known browser. The table behind this is compared with the block rules, and the extension ids in
 * the code with the extension's manifest. The last test lays out small directory trees and lets
 * the bridge locate its host and extension in them.
 */
#include "platform/linux/browser/BridgePaths.h"
#include "platform/linux/browser/BridgeBrowsers.h"

#include "BlockRules.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

class TestBridgeBrowsers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row pairs a program's full path with the id expected for it. Different builds and
    // channels of one browser share an id, so Chrome and Chrome beta both give com.google.Chrome.
    void programs_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("id");
        QTest::newRow("Debian's Chromium") << u"/usr/lib/chromium/chromium"_s << u"org.chromium.Chromium"_s;
        QTest::newRow("Fedora's Chromium") << u"/usr/lib64/chromium-browser/chromium-browser"_s
                                           << u"org.chromium.Chromium"_s;
        // Linux adds " (deleted)" to the path of a running program whose file was replaced, so the
        // suffix must not hide the browser.
        QTest::newRow("Chromium upgraded while running") << u"/usr/lib/chromium/chromium (deleted)"_s
                                                         << u"org.chromium.Chromium"_s;
        QTest::newRow("Google Chrome") << u"/opt/google/chrome/chrome"_s << u"com.google.Chrome"_s;
        QTest::newRow("Google Chrome beta") << u"/opt/google/chrome-beta/chrome"_s << u"com.google.Chrome"_s;
        QTest::newRow("Brave") << u"/opt/brave.com/brave/brave"_s << u"com.brave.Browser"_s;
        QTest::newRow("Edge") << u"/opt/microsoft/msedge/msedge"_s << u"com.microsoft.edgemac"_s;
        QTest::newRow("Vivaldi") << u"/opt/vivaldi/vivaldi-bin"_s << u"com.vivaldi.Vivaldi"_s;
        QTest::newRow("Opera, Debian") << u"/usr/lib/x86_64-linux-gnu/opera/opera"_s << u"com.operasoftware.Opera"_s;
        // The same last two parts as in Debian's path under another directory, so the directories
        // in front need not be known.
        QTest::newRow("Opera elsewhere, same last parts") << u"/usr/local/lib/opera/opera"_s
                                                          << u"com.operasoftware.Opera"_s;
        QTest::newRow("Debian's Firefox ESR") << u"/usr/lib/firefox-esr/firefox-esr"_s << u"org.mozilla.firefox"_s;
        QTest::newRow("Firefox") << u"/usr/lib/firefox/firefox"_s << u"org.mozilla.firefox"_s;
        QTest::newRow("Firefox from Mozilla's archive") << u"/opt/firefox/firefox"_s << u"org.mozilla.firefox"_s;
        QTest::newRow("a shell") << u"/usr/bin/bash"_s << QString();
        QTest::newRow("the chromium wrapper script's shell") << u"/usr/bin/dash"_s << QString();
        // The file name alone is not enough: this chrome lies in bin, not in a directory that fits
        // the browser.
        QTest::newRow("a program that is named like one") << u"/home/u/bin/chrome"_s << QString();
        QTest::newRow("nothing") << QString() << QString();
        // The last parts would fit Chromium, but without a leading slash it is refused.
        QTest::newRow("not a path") << u"chromium/chromium"_s << QString();
    }
    void programs()
    {
        QFETCH(QString, path);
        QFETCH(QString, id);
        QCOMPARE(BridgeBrowsers::idOfProgram(path), id);
    }

    void names_data()
    {
        QTest::addColumn<QString>("comm");
        QTest::addColumn<QString>("id");
        QTest::newRow("Firefox ESR") << u"firefox-esr"_s << u"org.mozilla.firefox"_s;
        QTest::newRow("Firefox") << u"firefox"_s << u"org.mozilla.firefox"_s;
        QTest::newRow("Chromium") << u"chromium"_s << u"org.chromium.Chromium"_s;
        QTest::newRow("Vivaldi") << u"vivaldi-bin"_s << u"com.vivaldi.Vivaldi"_s;
        QTest::newRow("a shell") << u"bash"_s << QString();
        // Names are compared whole; the beginning of one does not count.
        QTest::newRow("part of a name") << u"fire"_s << QString();
        QTest::newRow("nothing") << QString() << QString();
    }
    void names()
    {
        QFETCH(QString, comm);
        QFETCH(QString, id);
        QCOMPARE(BridgeBrowsers::idOfName(comm), id);
    }

    void processes()
    {
        QCOMPARE(BridgeBrowsers::idOfProcess(getpid()), QString()); // a test is no browser
        // Process 1 is the system's first process, 0 names no process, and the largest int lies
        // beyond the ids Linux hands out. Each must give an empty id, whether the process is
        // missing or just no browser.
        QCOMPARE(BridgeBrowsers::idOfProcess(1), QString());
        QCOMPARE(BridgeBrowsers::idOfProcess(0), QString());
        QCOMPARE(BridgeBrowsers::idOfProcess(std::numeric_limits<int>::max()), QString());
    }

    // The browsers the bridge serves are the ones the block rules scan,
    // each listed once, each with programs.
    void tableAgreesWithTheBlockRules()
    {
        // Collected first, so that each bridge entry can be looked up in it.
        QStringList known;
        for (const BrowserInfo &browser : BlockRules::scannableBrowsers())
            known << browser.bundleID;
        QStringList seen;
        for (const BridgeBrowser &browser : BridgeBrowsers::all()) {
            QVERIFY2(known.contains(browser.id), qPrintable(browser.id));
            QVERIFY(!seen.contains(browser.id));
            seen << browser.id;
            QVERIFY(!browser.channels.isEmpty());
            // Compares addresses, so find() has to return a pointer into the table that all()
            // gives out, not to a copy.
            QVERIFY(BridgeBrowsers::find(browser.id) == &browser);
        }
        // The ids seen are distinct and all known, so equal sizes mean both lists hold the same
        // browsers.
        QCOMPARE(seen.size(), known.size()); // and every scanned one is served
        // A browser added to both tables also needs this number raised.
        QCOMPARE(seen.size(), 7);
        QCOMPARE(BridgeBrowsers::find(u"org.mozilla.firefox"_s)->family, BridgeBrowser::Family::Firefox);
        // An id the bridge does not serve gives null.
        QVERIFY(!BridgeBrowsers::find(u"com.apple.Safari"_s));
    }

    // Chromium names an unpacked extension after the SHA-256 of its key:
    // the first 32 hex digits, written with the letters a to p.
    void extensionIdComesFromTheManifestKey()
    {
        QFile file(QStringLiteral(INKFENCE_EXTENSION_SOURCE "/manifest.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject manifest = QJsonDocument::fromJson(file.readAll()).object();
        const QByteArray key = QByteArray::fromBase64(manifest.value(u"key"_s).toString().toLatin1());
        // A missing key decodes to nothing, and the hash of nothing would still yield 32 letters,
        // so the length is checked before the id is built.
        QVERIFY(key.size() > 200);
        QString id;
        // Each hex digit becomes the letter at that distance from a: 0 gives a, 9 gives j, and f
        // gives p.
        for (const char digit : QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32))
            id += QChar(u'a' + QByteArray(1, digit).toInt(nullptr, 16));
        // The id compiled into the bridge must follow from the manifest's key, so changing the key
        // means changing the constant as well.
        QCOMPARE(id, QLatin1StringView(BridgePaths::extensionId));
        QCOMPARE(BridgePaths::extensionOrigin(), u"chrome-extension://"_s + id + u'/');
        QCOMPARE(manifest.value(u"browser_specific_settings"_s)[u"gecko"_s][u"id"_s].toString(),
                 QLatin1StringView(BridgePaths::firefoxId));
    }

    // All paths are relative to a temporary root. "app" is the directory the search starts from,
    // "present" the files that exist, and an empty "host" means that nothing may be found.
    void locatesThePartsOfABuildOrAnInstall_data()
    {
        QTest::addColumn<QString>("app");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("extension");
        QTest::newRow("build tree") << u"build/app"_s
                                    << QStringList{u"build/browser/host/inkfence-browser-host"_s,
                                                   u"build/browser/extension/manifest.json"_s}
                                    << u"build/browser/host/inkfence-browser-host"_s << u"build/browser/extension"_s;
        QTest::newRow("install") << u"usr/bin"_s
                                 << QStringList{u"usr/libexec/inkfence/inkfence-browser-host"_s,
                                                u"usr/share/inkfence/browser-extension/manifest.json"_s}
                                 << u"usr/libexec/inkfence/inkfence-browser-host"_s
                                 << u"usr/share/inkfence/browser-extension"_s;
        // Half a set is no result: without the extension's manifest the host is not reported
        // either.
        QTest::newRow("host without extension") << u"build/app"_s
                                                << QStringList{u"build/browser/host/inkfence-browser-host"_s}
                                                << QString() << QString();
        QTest::newRow("nothing") << u"build/app"_s << QStringList{} << QString() << QString();
    }
    void locatesThePartsOfABuildOrAnInstall()
    {
        QFETCH(QString, app);
        QFETCH(QStringList, present);
        QFETCH(QString, host);
        QFETCH(QString, extension);
        QTemporaryDir root;
        // Created on its own, since the listed files lie in other directories and one row lists
        // none.
        QVERIFY(QDir(root.path()).mkpath(app));
        for (const QString &path : present) {
            QVERIFY(QDir(root.path()).mkpath(QFileInfo(path).path()));
            QFile file(root.filePath(path));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // A newly written file is not executable, as an installed host would be, so the bit is
            // added; the manifest gets it too, which changes nothing for the expected result.
            file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        }
        const std::optional<BridgePaths::Parts> parts = BridgePaths::locate(root.filePath(app));
        if (host.isEmpty()) {
            QVERIFY(!parts);
            return;
        }
        QVERIFY(parts);
        // The host is returned as the program file, but the extension as the directory that holds
        // the manifest.
        QCOMPARE(parts->host, root.filePath(host));
        QCOMPARE(parts->extension, root.filePath(extension));
    }
};

QTEST_GUILESS_MAIN(TestBridgeBrowsers)
#include "tst_bridgebrowsers.moc"
