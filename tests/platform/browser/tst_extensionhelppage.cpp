#include "platform/linux/browser/BrowserBridge.h"
#include "platform/linux/browser/ChromiumBrowsers.h"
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
        QTest::newRow("Chromium") << u"org.chromium.Chromium"_s << u"Chromium"_s << u"chrome://extensions"_s;
        QTest::newRow("Chrome") << u"com.google.Chrome"_s << u"Google Chrome"_s << u"chrome://extensions"_s;
        QTest::newRow("Brave") << u"com.brave.Browser"_s << u"Brave"_s << u"brave://extensions"_s;
        QTest::newRow("Edge") << u"com.microsoft.edgemac"_s << u"Microsoft Edge"_s << u"edge://extensions"_s;
        QTest::newRow("Vivaldi") << u"com.vivaldi.Vivaldi"_s << u"Vivaldi"_s << u"vivaldi://extensions"_s;
        QTest::newRow("Opera") << u"com.operasoftware.Opera"_s << u"Opera"_s << u"opera://extensions"_s;
    }
    void pageOfEachBrowser()
    {
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(QString, page);
        QTemporaryDir data;
        BrowserBridge bridge({data.filePath(u"run"_s), u"/usr/share/inkfence/browser-extension"_s,
                              data.filePath(u"Inkfence/help"_s)});
        const QUrl url = bridge.helpPage(id);
        QCOMPARE(url, QUrl::fromLocalFile(data.filePath(u"Inkfence/help/"_s + id + u".html"_s)));
        QFile file(url.toLocalFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(file.readAll());
        QVERIFY(html.contains(u"<title>Add Inkfence to "_s + name + u"</title>"_s));
        QVERIFY(html.contains(u"<code>"_s + page + u"</code>"_s));
        QVERIFY(html.contains(u"<code>/usr/share/inkfence/browser-extension</code>"_s));
        QVERIFY(html.contains(u"Load unpacked"_s));
        QVERIFY(html.contains(u"Developer mode"_s));
    }

    void folderIsTextNotMarkup()
    {
        const QString html
            = ExtensionHelpPage::html(*ChromiumBrowsers::find(u"org.chromium.Chromium"_s), u"/tmp/<b>&x</b>"_s);
        QVERIFY(html.contains(u"<code>/tmp/&lt;b&gt;&amp;x&lt;/b&gt;</code>"_s));
        QVERIFY(!html.contains(u"<b>"_s));
    }

    void noPageWithoutABrowserOrAnExtension()
    {
        QTemporaryDir data;
        BrowserBridge known({data.filePath(u"run"_s), u"/ext"_s, data.filePath(u"help"_s)});
        QVERIFY(known.helpPage(u"com.apple.Safari"_s).isEmpty());
        BrowserBridge without({data.filePath(u"run"_s), QString(), data.filePath(u"help"_s)});
        QVERIFY(without.helpPage(u"org.chromium.Chromium"_s).isEmpty());
        QVERIFY(!QFile::exists(data.filePath(u"help"_s)));
        // A help folder that cannot be made gives no address either.
        QVERIFY(QFile(data.filePath(u"file"_s)).open(QIODevice::WriteOnly));
        BrowserBridge unwritable({data.filePath(u"run"_s), u"/ext"_s, data.filePath(u"file/help"_s)});
        QVERIFY(unwritable.helpPage(u"org.chromium.Chromium"_s).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestExtensionHelpPage)
#include "tst_extensionhelppage.moc"
