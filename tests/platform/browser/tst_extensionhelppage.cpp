/*
 * Checks the help pages that BrowserBridge::helpPage() writes to disk and the HTML that
 * ExtensionHelpPage builds for them. A browser id goes in, and a file URL comes back, or an empty
 * one when no page can be made. The bridges here never listen, so a page depends only on the id
 * and the folders passed as options.
 */
#include "platform/linux/browser/BrowserBridge.h"
#include "platform/linux/browser/BridgeBrowsers.h"
#include "platform/linux/browser/ExtensionHelpPage.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestExtensionHelpPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pageOfEachBrowser_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("words"); // the family's own steps
        // Shared by the six browsers of this family, whose rows differ only in id, name and the
        // address of the extensions page.
        const QStringList chromium{u"Load unpacked"_s, u"Developer mode"_s, u"Allow in Incognito"_s};
        QTest::newRow("Chromium") << u"org.chromium.Chromium"_s << u"Chromium"_s << u"chrome://extensions"_s << chromium;
        QTest::newRow("Chrome") << u"com.google.Chrome"_s << u"Google Chrome"_s << u"chrome://extensions"_s << chromium;
        QTest::newRow("Brave") << u"com.brave.Browser"_s << u"Brave"_s << u"brave://extensions"_s << chromium;
        QTest::newRow("Edge") << u"com.microsoft.edgemac"_s << u"Microsoft Edge"_s << u"edge://extensions"_s
                              << chromium;
        QTest::newRow("Vivaldi") << u"com.vivaldi.Vivaldi"_s << u"Vivaldi"_s << u"vivaldi://extensions"_s << chromium;
        QTest::newRow("Opera") << u"com.operasoftware.Opera"_s << u"Opera"_s << u"opera://extensions"_s << chromium;
        QTest::newRow("Firefox") << u"org.mozilla.firefox"_s << u"Firefox"_s << u"about:addons"_s
                                 << QStringList{u"Run in Private Windows"_s, u"Load Temporary Add-on"_s};
    }
    void pageOfEachBrowser()
    {
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(QString, page);
        QFETCH(QStringList, words);
        QTemporaryDir data;
        // The options are the socket folder, the extension folder shown on the page, and the
        // folder for the pages. The last does not exist yet, so helpPage() has to create both of
        // its levels.
        BrowserBridge bridge({data.filePath(u"run"_s), u"/usr/share/inkfence/browser-extension"_s,
                              data.filePath(u"Inkfence/help"_s)});
        const QUrl url = bridge.helpPage(id);
        // The file is named after the id: org.mozilla.firefox gives
        // Inkfence/help/org.mozilla.firefox.html.
        QCOMPARE(url, QUrl::fromLocalFile(data.filePath(u"Inkfence/help/"_s + id + u".html"_s)));
        QFile file(url.toLocalFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(file.readAll());
        QVERIFY(html.contains(u"<title>Add Inkfence to "_s + name + u"</title>"_s));
        QVERIFY(html.contains(u"<code>"_s + page + u"</code>"_s));
        QVERIFY(html.contains(u"<code>/usr/share/inkfence/browser-extension</code>"_s));
        for (const QString &word : words)
            QVERIFY2(html.contains(u"<strong>"_s + word + u"</strong>"_s), qPrintable(word));
        // Nothing of the other family's steps.
        QCOMPARE(html.contains(u"Developer mode"_s), !words.contains(u"Run in Private Windows"_s));
    }

    void folderIsTextNotMarkup()
    {
        const QString html
            = ExtensionHelpPage::html(*BridgeBrowsers::find(u"org.chromium.Chromium"_s), u"/tmp/<b>&x</b>"_s);
        QVERIFY(html.contains(u"<code>/tmp/&lt;b&gt;&amp;x&lt;/b&gt;</code>"_s));
        // The page marks its own emphasis with `<strong>`, so a `<b>` could only have come from
        // the folder name.
        QVERIFY(!html.contains(u"<b>"_s));
    }

    void noPageWithoutABrowserOrAnExtension()
    {
        QTemporaryDir data;
        BrowserBridge known({data.filePath(u"run"_s), u"/ext"_s, data.filePath(u"help"_s)});
        // An id that is not among the known browsers gives an empty URL, even though an extension
        // folder is set.
        QVERIFY(known.helpPage(u"com.apple.Safari"_s).isEmpty());
        BrowserBridge without({data.filePath(u"run"_s), QString(), data.filePath(u"help"_s)});
        // Here the browser is known but there is no extension folder to point the user to, so no
        // page is offered.
        QVERIFY(without.helpPage(u"org.chromium.Chromium"_s).isEmpty());
        // Both refusals must come before anything is written, so the help folder has not even been
        // created.
        QVERIFY(!QFile::exists(data.filePath(u"help"_s)));
        // A help folder that cannot be made gives no address either.
        QVERIFY(QFile(data.filePath(u"file"_s)).open(QIODevice::WriteOnly));
        // A regular file stands where the parent folder would have to be, so creating the help
        // folder fails even for root, whom permission bits would not stop.
        BrowserBridge unwritable({data.filePath(u"run"_s), u"/ext"_s, data.filePath(u"file/help"_s)});
        QVERIFY(unwritable.helpPage(u"org.chromium.Chromium"_s).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestExtensionHelpPage)
#include "tst_extensionhelppage.moc"
