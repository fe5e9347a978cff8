// The extension in a real Firefox ESR, reached through the real host from
// the app's end of the bridge, its tabs read from outside through WebDriver
// BiDi. Three starts of Firefox: with the extension allowed into private
// windows (the tab cases), with every window private, and with the extension
// kept out of private windows (the app's watcher then denies Firefox and
// closes it whole).

#include "BlockerFixture.h"
#include "FirefoxBridge.h"

#include "enforcement/BlockerText.h"
#include "enforcement/BrowserAccess.h"
#include "enforcement/BrowserWatcher.h"
#include "platform/NetworkStatus.h"

#include <QDeadlineTimer>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;
using Link = BrowserExtensions::Link;
using Scan = BrowserExtensions::Scan;

namespace {

struct Online final : NetworkStatus {
    bool isOnline() const override { return true; }
};

} // namespace

class TestFirefoxScan : public QObject {
    Q_OBJECT

    std::unique_ptr<FirefoxBridge> m_world;

    FirefoxSession &firefox() { return m_world->firefox(); }
    QString page(const QString &host, const QString &path = u"/"_s) { return m_world->pages().url(host, path); }
    QString blockedPage() { return page(u"127.0.0.1"_s, u"/blocked.html?words=120&goal=500&site="_s); }
    QString urlOf(const QString &id)
    {
        const std::optional<FirefoxSession::Tab> tab = firefox().tab(id);
        return tab ? tab->url : QString();
    }
    QString open(const QString &url)
    {
        const std::optional<QString> id = firefox().open(url);
        return id ? *id : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_world = std::make_unique<FirefoxBridge>();
        QVERIFY2(m_world->start(), qPrintable(m_world->errorString()));
        QVERIFY2(m_world->startFirefox(true), qPrintable(m_world->errorString()));
    }
    void cleanupTestCase() { m_world.reset(); }

    void oneScanSendsAwayExactlyTheBlockedTabs()
    {
        QCOMPARE(m_world->bridge().link(FirefoxBridge::browser), Link::Reading);
        struct Case {
            QString url;
            QString site; // appended to the redirect; empty: the tab is left alone
        };
        const QList<Case> cases{
            {page(u"blocked.test"_s), u"blocked.test"_s},
            {page(u"www.blocked.test"_s, u"/page?x=1"_s), u"www.blocked.test"_s},
            {page(u"notblocked.test"_s), {}},
            // Firefox writes hosts in lower case; the domain below is not.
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
        for (const QString &tab : std::as_const(tabs))
            firefox().close(tab);
    }

    void addressTypedSoonAfterAScanLeavesBeforeItsPageArrives()
    {
        const QString tab = open(page(u"typing.test"_s));
        QVERIFY(!tab.isEmpty());
        // The scan comes after the tab is open: on a loaded machine opening
        // it can outlast the five seconds a scan is kept.
        QVERIFY(m_world->scan({u"blocked.test"_s}, blockedPage()));
        // The held site's page never arrives: only a redirect at the
        // navigation's start gets the tab to the blocked page.
        firefox().navigate(tab, page(u"held.blocked.test"_s));
        QVERIFY(m_world->waitForUrl(tab, blockedPage() + u"held.blocked.test"_s));
        firefox().close(tab);
    }

    // As in Chromium: no request reaches a blocked site once its rules are
    // in; and, blocking over, the tabs sent away come back, a closed one
    // does not.
    void aBlockedSiteGetsNoRequestAtAll()
    {
        QVERIFY(m_world->scan({u"blocked.test"_s}, blockedPage()));
        const QString tab = open(page(u"start.test"_s));
        QVERIFY(!tab.isEmpty());
        firefox().navigate(tab, page(u"quiet.blocked.test"_s, u"/visit"_s));
        QVERIFY(m_world->waitForUrl(tab, blockedPage() + u"quiet.blocked.test"_s));
        QTest::qWait(500);
        for (const LoopbackPages::Request &request : m_world->pages().requests())
            QVERIFY2(request.host != u"quiet.blocked.test"_s && request.host != u"framed.blocked.test"_s,
                     qPrintable(request.host + request.target));
        firefox().close(tab);
    }

    void tabsSentAwayComeBackWhenBlockingEnds()
    {
        const QStringList addresses{page(u"one.blocked.test"_s, u"/a?x=1"_s), page(u"two.blocked.test"_s, u"/b"_s),
                                    page(u"three.blocked.test"_s, u"/c"_s)};
        QStringList tabs;
        for (const QString &address : addresses) {
            tabs << open(address);
            QVERIFY(!tabs.last().isEmpty());
        }
        QVERIFY(m_world->scan({u"blocked.test"_s}, blockedPage()));
        for (int i = 0; i < 3; ++i)
            QVERIFY(m_world->waitForUrl(tabs[i], blockedPage() + QUrl(addresses[i]).host()));
        firefox().close(tabs[1]);
        QVERIFY(m_world->scan({u"blocked.test"_s}, blockedPage()));
        QTest::qWait(500);
        QCOMPARE(urlOf(tabs[0]), blockedPage() + u"one.blocked.test"_s);

        m_world->bridge().release();
        QVERIFY(m_world->waitForUrl(tabs[0], addresses[0]));
        QVERIFY(m_world->waitForUrl(tabs[2], addresses[2]));
        QVERIFY(!firefox().tab(tabs[1]));
        firefox().close(tabs[0]);
        firefox().close(tabs[2]);
    }

    void extensionsOwnPageOpensOffline()
    {
        const QString tab = open(page(u"own.test"_s));
        QVERIFY(!tab.isEmpty());
        const std::optional<Scan> scan = m_world->scan(
            {u"own.test"_s}, QLatin1StringView(BrowserExtensions::localPagePrefix) + u"blocked.html?words=3&site="_s);
        QVERIFY(scan);
        QCOMPARE(scan->count, 1);
        QTRY_VERIFY_WITH_TIMEOUT(urlOf(tab).startsWith(u"moz-extension://"_s), 10000);
        QVERIFY(urlOf(tab).endsWith(u"/blocked.html?words=3&site=own.test"_s));
        std::optional<QJsonValue> title;
        QTRY_VERIFY_WITH_TIMEOUT((title = firefox().evaluate(tab, u"document.getElementById('title').textContent"_s))
                                     && title->toString() == u"own.test is blocked"_s,
                                 10000);
        firefox().close(tab);
    }

    void blockedTabInAPrivateWindowIsSentAway()
    {
        QVERIFY2(m_world->startFirefox(true, true),
                 qPrintable(m_world->errorString()));
        QCOMPARE(m_world->bridge().link(FirefoxBridge::browser), Link::Reading);
        const QString blocked = open(page(u"private.blocked.test"_s));
        const QString other = open(page(u"private.allowed.test"_s));
        QVERIFY(!blocked.isEmpty() && !other.isEmpty());
        const std::optional<Scan> scan = m_world->scan({u"blocked.test"_s}, blockedPage());
        QVERIFY(scan);
        QCOMPARE(scan->outcome, Scan::Outcome::Redirected);
        QCOMPARE(scan->count, 1);
        // Its one window, a private one, is accounted for.
        QCOMPARE(scan->windows, 1);
        QVERIFY(m_world->waitForUrl(blocked, blockedPage() + u"private.blocked.test"_s));
        QCOMPARE(urlOf(other), page(u"private.allowed.test"_s));
    }

    // Last: it ends with Firefox closed.
    void keptOutOfPrivateWindowsFirefoxIsDeniedAndClosedWhole()
    {
        QVERIFY2(m_world->startFirefox(false), qPrintable(m_world->errorString()));
        QCOMPARE(m_world->bridge().link(FirefoxBridge::browser), Link::CannotRead);
        const QString tab = open(page(u"left.blocked.test"_s));
        QVERIFY(!tab.isEmpty());

        // The app's watcher and blocker around the real bridge.
        const RunningApp running = m_world->instance(u"Firefox"_s, m_world->firefox().pid());
        Online online;
        BlockerFixture b;
        b.workspace.installed = {DesktopApp{running.id, running.name, {}, {}}};
        b.workspace.running = {running};
        b.blockToday({});
        b.f.signInWithCounts(120, 0);
        b.f.config.update([](Config &c) { c.blockedDomains = {u"blocked.test"_s}; });
        BrowserAccess access(BrowserAccess::Services{b.workspace, m_world->bridge(), b.f.clock});
        BrowserWatcher watcher(BrowserWatcher::Services{*b.f.status, b.f.config, b.workspace, m_world->bridge(),
                                                        access, online, b.f.clock});
        watcher.setBlocker(b.blocker.get());
        QCOMPARE(access.state(running.id, false), BrowserAccess::State::Denied);

        watcher.tick();
        const QDeadlineTimer deadline(10000);
        while (watcher.isBusy() && !deadline.hasExpired())
            QTest::qWait(10);
        QVERIFY(!watcher.isBusy());
        QCOMPARE(b.blocker->permissionBlocked(), QList<RunningApp>{running});
        QCOMPARE(b.warnedTitles(), QStringList{u"Firefox is blocked"_s});
        QCOMPARE(b.warnings().first().content.detail, std::optional(BlockerText::permissionDetail(u"Firefox"_s)));
        QVERIFY(b.workspace.opened.isEmpty()); // denied, not asked: no help page
        b.f.advance(10'000); // the default warning
        QCOMPARE(b.workspace.forceTerminated, QList{running});
        // Nothing was sent into the tabs it could not vouch for.
        QCOMPARE(urlOf(tab), page(u"left.blocked.test"_s));
    }
};

QTEST_GUILESS_MAIN(TestFirefoxScan)
#include "tst_firefoxscan.moc"
