/*
 * Checks the AppleScript text that TabScanner::script builds from a browser name, a list of
 * domains and a redirect address. The script is only compared as text here, never run.
 */
#include "TabScanner.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestTabScanner : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void insertsTheDomainsTheBrowserAndThePrefix()
    {
        const QString redirect = u"https://studio.example/blocked.html?words=1&goal=2&site="_s;
        const QString text = TabScanner::script(u"Google Chrome"_s, {u"example.com"_s, u"news.example.org"_s}, redirect);
        const QStringList lines = text.split(u'\n');
        QVERIFY(lines.contains(u"set blockedList to {\"example.com\", \"news.example.org\"}"_s));
        QVERIFY(lines.contains(u"tell application \"Google Chrome\""_s));
        // Lines are matched whole, so the indentation counts. The address ends in "site=" because
        // the script appends the tab's host to it.
        QVERIFY(lines.contains(u"                    set URL of t to \""_s + redirect + u"\" & my hostOf(u)"_s));
        QCOMPARE(lines.first(), u"on hostOf(u)"_s);
        QCOMPARE(lines.last(), u"return n"_s); // no line feed after it
        QCOMPARE(lines.size(), 45);
        // No value passed in contains an @, so one found here would be an unfilled marker.
        QVERIFY(!text.contains(u'\t') && !text.contains(u'\r') && !text.contains(u'@'));
    }

    void markersInTheValuesAreLeftAlone()
    {
        // Values are inserted as they are, once; nothing in them is taken
        // for a place to insert.
        const QString text = TabScanner::script(u"@REDIRECT@"_s, {}, u"@APP@"_s);
        QVERIFY(text.contains(u"set blockedList to {}"_s));
        // Replacing one marker after another could turn this name into the redirect value.
        QVERIFY(text.contains(u"tell application \"@REDIRECT@\""_s));
        QVERIFY(text.contains(u"set URL of t to \"@APP@\" & my hostOf(u)"_s));
    }
};

QTEST_APPLESS_MAIN(TestTabScanner)
#include "tst_tabscanner.moc"
