// The extension in a real Chromium, reached through the real host from the
// app's end of the bridge: which tabs a scan sends away, what a tab opened
// after a scan meets, the extension's own blocked page, and the link.

#include "ChromiumBridge.h"

#include "platform/linux/browser/BridgePaths.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;
using Link = BrowserExtensions::Link;
using Scan = BrowserExtensions::Scan;

namespace {

const QString extensionBase = u"chrome-extension://"_s + QLatin1StringView(BridgePaths::extensionId) + u'/';

} // namespace

class TestExtensionScan : public QObject {
    Q_OBJECT

    std::unique_ptr<ChromiumBridge> m_world;
    QStringList m_opened;

    ChromiumSession &chromium() { return m_world->chromium(); }
    QString page(const QString &host, const QString &path = u"/"_s) { return m_world->pages().url(host, path); }
    QString blockedPage() { return page(u"127.0.0.1"_s, u"/blocked.html?words=120&goal=500&site="_s); }

    // A new tab on `url`, once Chromium shows it loaded; its id.
    QString open(const QString &url)
    {
        const std::optional<QString> id = chromium().open(url);
        if (!id)
            return {};
        m_opened << *id;
        const bool isPage = url.startsWith(u"http"_s);
        for (int waited = 0; waited < 10000; waited += 20) {
            const std::optional<ChromiumSession::Tab> tab = chromium().tab(*id);
            if (tab && (isPage ? tab->title.startsWith(u"page "_s) : !tab->url.isEmpty()))
                return *id;
            QTest::qWait(20);
        }
        return {};
    }
    QString urlOf(const QString &id)
    {
        const std::optional<ChromiumSession::Tab> tab = chromium().tab(id);
        return tab ? tab->url : QString();
    }
    bool blockedPageWasAskedFor(const QString &site)
    {
        for (const LoopbackPages::Request &request : m_world->pages().requests()) {
            if (request.target.startsWith(u"/blocked.html"_s) && request.target.endsWith(u"site="_s + site))
                return true;
        }
        return false;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_world = std::make_unique<ChromiumBridge>();
        QVERIFY2(m_world->start(), qPrintable(m_world->errorString()));
    }
    void cleanup()
    {
        for (const QString &id : std::as_const(m_opened))
            chromium().close(id);
        m_opened.clear();
    }
    void cleanupTestCase() { m_world.reset(); }

    void oneScanSendsAwayExactlyTheBlockedTabs()
    {
        struct Case {
            QString url;
            QString site; // appended to the redirect; empty: the tab is left alone
        };
        const QList<Case> cases{
            {page(u"blocked.test"_s), u"blocked.test"_s},
            {page(u"www.blocked.test"_s, u"/page?x=1"_s), u"www.blocked.test"_s},
            {page(u"notblocked.test"_s), {}},
            // Chromium writes hosts in lower case; the domain below is not.
            {page(u"BLOCKED.TEST"_s, u"/upper"_s), u"blocked.test"_s},
            {page(u"shouty.test"_s), u"shouty.test"_s},
            {u"about:blank"_s, {}},
            {page(u"allowed.test"_s), {}},
            {page(u"blocked.test.allowed.test"_s), {}},
            {page(u"allowed.test"_s, u"/?next=http://blocked.test/"_s), {}},
            // The host as the browser's URL parser reads it: a user name or
            // a password are no part of it, nor is a trailing dot.
            {page(u"x@blocked.test"_s, u"/user"_s), u"blocked.test"_s},
            {page(u"user:pw@www.blocked.test"_s, u"/password"_s), u"www.blocked.test"_s},
            {page(u"blocked.test."_s, u"/dot"_s), u"blocked.test"_s},
        };
        QStringList tabs, before;
        for (const Case &c : cases) {
            tabs << open(c.url);
            QVERIFY2(!tabs.last().isEmpty(), qPrintable(c.url));
            before << urlOf(tabs.last());
        }
        const std::optional<Scan> scan = m_world->scan({u"blocked.test"_s, u"SHOUTY.Test"_s}, blockedPage());
        QVERIFY(scan);
        QCOMPARE(scan->outcome, Scan::Outcome::Redirected);
        QCOMPARE(scan->count, 7);
        QCOMPARE(scan->windows, 1);
        for (qsizetype i = 0; i < cases.size(); ++i) {
            if (!cases.at(i).site.isEmpty())
                QVERIFY2(m_world->waitForUrl(tabs.at(i), blockedPage() + cases.at(i).site),
                         qPrintable(cases.at(i).url));
        }
        for (qsizetype i = 0; i < cases.size(); ++i) {
            if (cases.at(i).site.isEmpty())
                QCOMPARE(urlOf(tabs.at(i)), before.at(i));
        }
    }

    void blockedAddressOpenedSoonAfterAScanIsSentAway()
    {
        QVERIFY(m_world->scan({u"blocked.test"_s}, blockedPage()));
        // No scan follows: the extension acts on the navigation itself.
        const std::optional<QString> later = chromium().open(page(u"later.blocked.test"_s));
        QVERIFY(later);
        m_opened << *later;
        const QString other = open(page(u"other.test"_s));
        QVERIFY(m_world->waitForUrl(*later, blockedPage() + u"later.blocked.test"_s));
        QCOMPARE(urlOf(other), page(u"other.test"_s));
    }

    // The browser's own rules send the navigation away before its request
    // goes out: the blocked site sees nothing of the visit, a page or a
    // frame; an allowed one is asked as ever.
    void aBlockedSiteGetsNoRequestAtAll()
    {
        QVERIFY(m_world->scan({u"blocked.test"_s}, blockedPage()));
        const QString tab = open(page(u"framing.test"_s));
        QVERIFY(!tab.isEmpty());
        chromium().navigate(tab, page(u"quiet.blocked.test"_s, u"/visit"_s));
        QVERIFY(m_world->waitForUrl(tab, blockedPage() + u"quiet.blocked.test"_s));
        // A frame of the blocked site inside an allowed page.
        const QString frame = u"<iframe src='%1'></iframe>"_s.arg(page(u"framed.blocked.test"_s, u"/frame"_s));
        QVERIFY(chromium().evaluate(tab, u"document.body.innerHTML = \"%1\"; true"_s.arg(frame)));
        QTest::qWait(1000);
        for (const LoopbackPages::Request &request : m_world->pages().requests())
            QVERIFY2(request.host != u"quiet.blocked.test"_s && request.host != u"framed.blocked.test"_s,
                     qPrintable(request.host + request.target));
    }

    // Blocking over, the tabs sent away come back where they were, whether
    // a scan or a navigation sent them; a tab closed meanwhile stays closed,
    // and nothing comes back while blocking goes on.
    void tabsSentAwayComeBackWhenBlockingEnds()
    {
        const QStringList addresses{page(u"one.blocked.test"_s, u"/a?x=1"_s), page(u"two.blocked.test"_s, u"/b"_s),
                                    page(u"three.blocked.test"_s, u"/c"_s)};
        QStringList tabs;
        for (const QString &address : addresses.first(2)) {
            tabs << open(address);
            QVERIFY(!tabs.last().isEmpty());
        }
        QVERIFY(m_world->scan({u"blocked.test"_s}, blockedPage()));
        const QString later = open(page(u"later.test"_s));
        QVERIFY(!later.isEmpty());
        chromium().navigate(later, addresses.last());
        tabs << later;
        for (int i = 0; i < 3; ++i)
            QVERIFY(m_world->waitForUrl(tabs[i], blockedPage() + QUrl(addresses[i]).host()));
        chromium().close(tabs[1]);
        QVERIFY(m_world->scan({u"blocked.test"_s}, blockedPage()));
        QTest::qWait(500);
        QCOMPARE(urlOf(tabs[0]), blockedPage() + u"one.blocked.test"_s);

        m_world->bridge().release();
        QVERIFY(m_world->waitForUrl(tabs[0], addresses[0]));
        QVERIFY(m_world->waitForUrl(tabs[2], addresses[2]));
        QVERIFY(!chromium().tab(tabs[1]));
        m_opened << tabs[0] << tabs[2];
    }

    void addressTypedSoonAfterAScanLeavesBeforeItsPageArrives()
    {
        const QString tab = open(page(u"typing.test"_s));
        QVERIFY(!tab.isEmpty());
        // The scan comes after the tab is open: on a loaded machine opening
        // it can outlast the five seconds a scan is kept.
        QVERIFY(m_world->scan({u"blocked.test"_s}, blockedPage()));
        // The held site's page never arrives, so its navigation never
        // commits: only a redirect at the navigation's start gets the tab
        // to the blocked page.
        chromium().navigate(tab, page(u"held.blocked.test"_s));
        QVERIFY(m_world->waitForUrl(tab, blockedPage() + u"held.blocked.test"_s));
    }

    void scanIsForgottenFiveSecondsLater()
    {
        QVERIFY(m_world->scan({u"blocked.test"_s}, blockedPage()));
        QTest::qWait(5500);
        const QString late = open(page(u"late.blocked.test"_s));
        QVERIFY(!late.isEmpty());
        QTest::qWait(300); // time for a redirect that should not come
        QCOMPARE(urlOf(late), page(u"late.blocked.test"_s));
        QVERIFY(!blockedPageWasAskedFor(u"late.blocked.test"_s));
    }

    void extensionsOwnPageShowsTheFiguresAsText_data()
    {
        // Each row blocks a domain of its own: the last row's scan is still
        // in force.
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("progress");
        QTest::addColumn<QString>("also");
        QTest::newRow("words") << u"words.test"_s << u"words=120&goal=500&site="_s << u"Today: 120 of 500 words."_s
                               << QString();
        QTest::newRow("minutes, then words")
            << u"minutes.test"_s << u"words=12&goal=30&unit=minutes&also=words&alsoDone=80&alsoGoal=200&site="_s
            << u"Today: 12 of 30 minutes."_s << u"And: 80 of 200 words."_s;
        QTest::newRow("a sprint") << u"sprint.test"_s << u"minutes=7&site="_s << u"It opens again in 7 minutes."_s
                                  << QString();
        QTest::newRow("markup in the query")
            << u"markup.test"_s << u"words=<b>1</b>&goal=<img src=x onerror=document.title='owned'>&site="_s
            << u"Today: <b>1</b> of <img src=x onerror=document.title='owned'> words."_s << QString();
    }
    void extensionsOwnPageShowsTheFiguresAsText()
    {
        QFETCH(QString, site);
        QFETCH(QString, query);
        QFETCH(QString, progress);
        QFETCH(QString, also);
        const QString tab = open(page(site));
        QVERIFY(!tab.isEmpty());
        const std::optional<Scan> scan
            = m_world->scan({site}, QLatin1StringView(BrowserExtensions::localPagePrefix) + u"blocked.html?"_s + query);
        QVERIFY(scan);
        QCOMPARE(scan->count, 1);
        QTRY_VERIFY_WITH_TIMEOUT(urlOf(tab).startsWith(extensionBase + u"blocked.html?"_s), 5000);
        QVERIFY(urlOf(tab).endsWith(u"site="_s + site));

        const QString read = uR"(document.readyState !== "complete" ? null : JSON.stringify([
            document.getElementById("title").textContent, document.getElementById("progress").textContent,
            document.getElementById("also").textContent, document.querySelectorAll("h1 *, p *").length,
            document.images.length, document.images[0].naturalWidth, document.title]))"_s;
        std::optional<QJsonValue> value;
        QTRY_VERIFY_WITH_TIMEOUT((value = chromium().evaluate(tab, read)) && value->isString(), 5000);
        const QJsonArray shown = QJsonDocument::fromJson(value->toString().toUtf8()).array();
        QCOMPARE(shown.at(0).toString(), site + u" is blocked"_s);
        QCOMPARE(shown.at(1).toString(), progress);
        QCOMPARE(shown.at(2).toString(), also);
        QCOMPARE(shown.at(3).toInt(), 0); // no element made from the query
        QCOMPARE(shown.at(4).toInt(), 1); // the logo, and only it
        QCOMPARE(shown.at(5).toInt(), 128);
        QCOMPARE(shown.at(6).toString(), u"Blocked · Inkfence"_s);
    }

    void keptOutOfIncognitoWindowsTheExtensionCannotRead()
    {
        QVERIFY2(m_world->restartChromium(true, false), qPrintable(m_world->errorString()));
        QCOMPARE(m_world->bridge().link(ChromiumBridge::browser), Link::CannotRead);
        const QString tab = open(page(u"kept.blocked.test"_s));
        QVERIFY(!tab.isEmpty());
        const std::optional<Scan> scan = m_world->scan({u"blocked.test"_s}, blockedPage());
        QVERIFY(scan);
        QCOMPARE(scan->outcome, Scan::Outcome::CannotRead);
        QTest::qWait(300); // time for a redirect that should not come
        QCOMPARE(urlOf(tab), page(u"kept.blocked.test"_s));
    }

    void blockedTabInAnIncognitoWindowIsSentAway()
    {
        QVERIFY2(m_world->restartChromium(true, true, true), qPrintable(m_world->errorString()));
        // A tab opened from outside goes to the regular profile; the window
        // Chromium started with is the incognito one, the only tab in another.
        const QString regular = open(page(u"regular.test"_s));
        QVERIFY(!regular.isEmpty());
        const std::optional<QString> regularContext = chromium().browserContext(regular);
        QVERIFY(regularContext);
        QStringList incognito;
        QStringList seen;
        for (const ChromiumSession::Tab &tab : chromium().tabs()) {
            seen << tab.url;
            const std::optional<QString> context = chromium().browserContext(tab.id);
            if (context && context != regularContext)
                incognito << tab.id;
        }
        QVERIFY2(incognito.size() == 1, qPrintable(u"tabs: "_s + seen.join(u", "_s)));
        const QString first = incognito.first();
        chromium().navigate(first, page(u"incognito.blocked.test"_s));
        QTRY_COMPARE_WITH_TIMEOUT(urlOf(first), page(u"incognito.blocked.test"_s), 10000);
        const std::optional<Scan> scan = m_world->scan({u"blocked.test"_s}, blockedPage());
        QVERIFY(scan);
        QCOMPARE(scan->outcome, Scan::Outcome::Redirected);
        QCOMPARE(scan->count, 1);
        // The incognito window is among those the profile accounts for.
        QCOMPARE(scan->windows, 2);
        QVERIFY(m_world->waitForUrl(first, blockedPage() + u"incognito.blocked.test"_s));
        QCOMPARE(urlOf(regular), page(u"regular.test"_s));
    }

    // Last: it ends the shared Chromium.
    void linkFollowsChromiumAndItsExtension()
    {
        QCOMPARE(m_world->bridge().link(ChromiumBridge::browser), Link::Reading);
        QCOMPARE(m_world->bridge().link(u"com.google.Chrome"_s), Link::None);
        chromium().quit();
        QTRY_COMPARE_WITH_TIMEOUT(m_world->bridge().link(ChromiumBridge::browser), Link::None, 10000);

        QVERIFY2(m_world->restartChromium(false), qPrintable(m_world->errorString()));
        QVERIFY(!open(page(u"allowed.test"_s)).isEmpty());
        QTest::qWait(1500); // the extension links within a second when it is there
        QCOMPARE(m_world->bridge().link(ChromiumBridge::browser), Link::None);
        const std::optional<Scan> scan = m_world->scan({u"blocked.test"_s}, blockedPage());
        QVERIFY(scan);
        QCOMPARE(scan->outcome, Scan::Outcome::NotConnected);
    }
};

QTEST_GUILESS_MAIN(TestExtensionScan)
#include "tst_extensionscan.moc"
