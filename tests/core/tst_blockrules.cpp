/*
 * Checks the BlockRules functions, which turn typed text into a plain host name, say why a site or
 * an app may not be blocked, and answer questions about browsers. The calls depend only on their
 * arguments and fixed tables, so the tests need no setup and can run in any order. The refusal and
 * covering tests work on names already in the form that normalizeDomain() produces. A refusal is
 * the text to show, and an empty optional means the entry is accepted.
 */
#include "BlockRules.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Refusal = std::optional<QString>;

class TestBlockRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // An empty result means that no host name could be made of the text.
    void normalizeDomain_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("domain");
        QTest::newRow("full address") << u"  HTTPS://www.Example.com:8080/path?q=1  "_s << u"example.com"_s;
        QTest::newRow("path") << u"mail.example.com/inbox/0"_s << u"mail.example.com"_s;
        QTest::newRow("trailing dot") << u"Example.com."_s << u"example.com"_s;
        QTest::newRow("dots around") << u"..example.com.."_s << u"example.com"_s;
        QTest::newRow("www once") << u"www.www.example.com"_s << u"www.example.com"_s;
        QTest::newRow("inner space") << u"exa mple.com"_s << u"example.com"_s;
        QTest::newRow("port") << u"localhost:3000"_s << u"localhost"_s;
        QTest::newRow("slashes") << u"///"_s << QString();
        QTest::newRow("exclamations") << u"!!!"_s << QString();
        QTest::newRow("line breaks") << u"\n\texample.com\r\n"_s << u"example.com"_s;
        // International names as browsers report them: their ASCII form.
        QTest::newRow("an international name") << u"b\u00fccher.de"_s << u"xn--bcher-kva.de"_s;
        QTest::newRow("upper case, in an address") << u"https://B\u00dcCHER.de/x"_s << u"xn--bcher-kva.de"_s;
        // U+00E9 here and "e" followed by U+0301 in the next row look the same on screen. Both
        // must give one ASCII name, or a block typed in one form would miss the site in the other.
        QTest::newRow("precomposed accent") << u"caf\u00e9.fr"_s << u"xn--caf-dma.fr"_s;
        QTest::newRow("combining accent, the same name") << u"cafe\u0301.fr"_s << u"xn--caf-dma.fr"_s;
        QTest::newRow("an accented label") << u"\u00e9.example.com"_s << u"xn--9ca.example.com"_s;
        // A DNS label holds at most 63 characters in ASCII form. Seventy letters can't fit, so the
        // result is empty rather than a cut-off name.
        QTest::newRow("a name too long for its ASCII form") << QString(70, QChar(0xfc)) + u".de"_s << QString();
        // What comes before an "@" is a user name, not the site.
        QTest::newRow("a user name") << u"http://user@facebook.com/x"_s << u"facebook.com"_s;
        // There are two colons here. The part up to the "@" has to go before the port is cut;
        // cutting at the first colon would leave "user" as the host.
        QTest::newRow("a user and password, www") << u"http://user:pw@www.facebook.com:8080/"_s << u"facebook.com"_s;
        QTest::newRow("a user name, no scheme") << u"x@facebook.com"_s << u"facebook.com"_s;
        QTest::newRow("a stray comma") << u"facebook.com,"_s << u"facebook.com"_s;
        QTest::newRow("scheme only once") << u"a://b://c.com"_s << u"b"_s;
    }
    void normalizeDomain()
    {
        QFETCH(QString, typed);
        QFETCH(QString, domain);
        QCOMPARE(BlockRules::normalizeDomain(typed), domain);
    }

    // Expected messages are written out in full, so a change of wording in the rules has to be
    // made here too.
    void domainRefusal_data()
    {
        QTest::addColumn<QString>("domain");
        QTest::addColumn<Refusal>("refusal");
        const auto itself = [](const QString &d) {
            return Refusal(d + u" would block Quillstreak itself, where you write."_s);
        };
        QTest::newRow("empty") << QString() << Refusal(u"That isn't a website address."_s);
        QTest::newRow("no dot") << u"com2"_s << Refusal(u"Enter a full site, like example.com."_s);
        // "localhost" has no dot either, yet gets the message for protected hosts, so that check
        // has to come before the one for a missing dot.
        QTest::newRow("localhost before the dot rule") << u"localhost"_s << itself(u"localhost"_s);
        // Blocking "com" would cover every host below it, the protected one included, so a parent
        // is refused as well as the host itself.
        QTest::newRow("last label of a protected host") << u"com"_s << itself(u"com"_s);
        // Rows come from the list itself, so a host added to it is tested without a change here.
        for (const QString &host : BlockRules::protectedHosts())
            QTest::newRow(qPrintable(u"protected "_s + host)) << host << itself(host);
        // Blocking a name below a protected host leaves the host reachable, so it is allowed.
        // first() needs the list to have at least one entry.
        const QString studioSub = u"x."_s + BlockRules::protectedHosts().first();
        QTest::newRow("below the studio host") << studioSub << Refusal();
        QTest::newRow("ordinary site") << u"example.com"_s << Refusal();
    }
    void domainRefusal()
    {
        QFETCH(QString, domain);
        QFETCH(Refusal, refusal);
        QCOMPARE(BlockRules::refusalForDomain(domain), refusal);
    }

    // A domain covers itself and names that end in a dot plus the domain. "myexample.com" ends in
    // the same letters but lacks the dot, and a subdomain doesn't cover its parent.
    void covers_data()
    {
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("covers");
        QTest::newRow("same") << u"example.com"_s << u"example.com"_s << true;
        QTest::newRow("subdomain") << u"example.com"_s << u"mail.example.com"_s << true;
        QTest::newRow("suffix without dot") << u"example.com"_s << u"myexample.com"_s << false;
        QTest::newRow("parent") << u"mail.example.com"_s << u"example.com"_s << false;
    }
    void covers()
    {
        QFETCH(QString, domain);
        QFETCH(QString, host);
        QFETCH(bool, covers);
        QCOMPARE(BlockRules::domainCovers(domain, host), covers);
    }

    // Two separate tests decide: the bundle id shows whether the app is this one or a part of it,
    // and the display name shows whether it is the writing app.
    void appRefusal_data()
    {
        QTest::addColumn<QString>("bundleID");
        QTest::addColumn<QString>("name");
        QTest::addColumn<Refusal>("refusal");
        QTest::newRow("itself") << u"com.quillstreak.inkfence"_s << u"Inkfence"_s << Refusal(u"Inkfence can't block itself."_s);
        QTest::newRow("extension of its id") << u"com.quillstreak.inkfence.helper"_s << u"Helper"_s
                                             << Refusal(u"Inkfence can't block itself."_s);
        // The name matches in any case and as part of a longer one; the next row shows that a
        // space inside it doesn't hide it either. The message repeats the name as given.
        QTest::newRow("one word, any case") << u"org.example.app"_s << u"QuillStreak Desktop"_s
                                            << Refusal(u"QuillStreak Desktop is where you write, so it's never blocked."_s);
        QTest::newRow("two words") << u"x"_s << u"Quill Streak"_s
                                   << Refusal(u"Quill Streak is where you write, so it's never blocked."_s);
        // A related id with an unrelated name is accepted, as the writing app is known by its name
        // alone.
        QTest::newRow("id plays no part") << u"com.quillstreak.app"_s << u"Steam"_s << Refusal();
        QTest::newRow("ordinary app") << u"com.valvesoftware.steam"_s << u"Steam"_s << Refusal();
    }
    void appRefusal()
    {
        QFETCH(QString, bundleID);
        QFETCH(QString, name);
        QFETCH(Refusal, refusal);
        QCOMPARE(BlockRules::refusalForApp(bundleID, name), refusal);
    }

    void browserTables()
    {
        // The scannable browsers must be the first entries of the known ones, in the same order.
        // The known list is thus the scannable list plus browsers that are recognised but can't be
        // scanned.
        QCOMPARE(BlockRules::knownBrowsers().mid(0, BlockRules::scannableBrowsers().size()),
                 BlockRules::scannableBrowsers());
        QVERIFY(BlockRules::isScannableBrowser(u"com.brave.Browser"_s));
        QVERIFY(BlockRules::isScannableBrowser(u"org.mozilla.firefox"_s));
        QVERIFY(!BlockRules::isScannableBrowser(u"org.gnome.Epiphany"_s));
        QVERIFY(BlockRules::isBrowser(u"org.gnome.Epiphany"_s));
        QVERIFY(!BlockRules::isBrowser(u"com.valvesoftware.steam"_s));
    }

    void blocksEveryBrowser()
    {
        QStringList all;
        for (const auto &b : BlockRules::knownBrowsers())
            all << b.bundleID;
        // The first list is what is blocked, the second what is there to be blocked. With an empty
        // second list the answer is false, although "all of none" would be true by plain logic.
        QVERIFY(!BlockRules::blocksEveryBrowser(all, {}));
        QVERIFY(BlockRules::blocksEveryBrowser(all, {u"com.google.Chrome"_s}));
        // One browser outside the blocked list is enough to make the answer false.
        QVERIFY(!BlockRules::blocksEveryBrowser({u"com.google.Chrome"_s},
                                                {u"com.google.Chrome"_s, u"org.mozilla.firefox"_s}));
    }
};

// No application object is created, as nothing here needs an event loop.
QTEST_APPLESS_MAIN(TestBlockRules)
#include "tst_blockrules.moc"
