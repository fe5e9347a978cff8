/*
 * Runs the browser watcher tick by tick and checks what it sends to the extensions and what it
 * hands on to the blocker. While sites are blocked, a tick sends the running browsers it knows a
 * cleaned domain list and a redirect address. The answers then decide whether a browser goes into
 * the blocker's permission set, is shown how to add the extension, or causes a progress check by
 * its redirects. WatcherFixture holds the shared fakes, and w.b is the blocker fixture inside it,
 * so both work on the same config, clock and workspace.
 */
#include "WatcherFixture.h"

#include "enforcement/BlockerText.h"

#include <QTest>

using namespace Qt::StringLiterals;

using Link = BrowserExtensions::Link;

namespace {
// What can come between two sightings of a browser. The metatype is declared outside the unnamed
// namespace because the macro needs global scope.
enum class Gap { BrowserRestarted, NoSites, NotBlocking, ScansFailed };
}
Q_DECLARE_METATYPE(Gap)

// The watcher's tick on fake extensions, the manual clock and the virtual
// scheduler.
class TestBrowserWatcher : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nothingIsScanned_data()
    {
        QTest::addColumn<bool>("blocking");
        QTest::addColumn<QStringList>("domains");
        QTest::addColumn<QList<RunningApp>>("running");
        const QList<RunningApp> chrome{Browsers::chrome};
        QTest::newRow("not blocking") << false << QStringList{u"facebook.com"_s} << chrome;
        QTest::newRow("no sites") << true << QStringList() << chrome;
        // Sites the rules refuse never reach a browser, even from the file.
        QTest::newRow("only refused sites") << true << QStringList{u"quillstreak.com"_s, u"  "_s} << chrome;
        // A web browser does run here, but not one that the watcher scans.
        QTest::newRow("no scanned browser runs")
            << true << QStringList{u"facebook.com"_s}
            << QList<RunningApp>{runningApp(u"org.gnome.Epiphany"_s, u"GNOME Web"_s), Apps::editor};
    }
    void nothingIsScanned()
    {
        QFETCH(bool, blocking);
        QFETCH(QStringList, domains);
        QFETCH(QList<RunningApp>, running);
        WatcherFixture w;
        w.blockSites(domains, running);
        // The sites and the browser are set up first, so the stopped day is all that keeps this
        // row from being scanned.
        if (!blocking)
            w.b.f.config.stopToday();
        // Chrome could be read if it were scanned, so the empty scan list comes from the row's
        // condition and not from a missing link.
        w.extensions.links[Browsers::chrome.id] = Link::Reading;
        w.watcher.tick();
        QVERIFY(w.extensions.scans.isEmpty());
        QVERIFY(!w.watcher.isBusy());
    }

    void everyRunningBrowserGetsTheSitesAndTheRedirect()
    {
        WatcherFixture w;
        w.blockSites({u"Facebook.com"_s, u"quillstreak.com"_s, u"https://news.example.org/x"_s},
                     {Apps::editor, Browsers::chromium, Browsers::chrome});
        w.watcher.tick();
        QCOMPARE(w.extensions.scans.size(), 2);
        // In the watcher's own order, not the workspace's.
        QCOMPARE(w.extensions.scans[0].browserId, Browsers::chrome.id);
        QCOMPARE(w.extensions.scans[1].browserId, Browsers::chromium.id);
        for (const auto &sent : w.extensions.scans) {
            QCOMPARE(sent.domains, (QStringList{u"facebook.com"_s, u"news.example.org"_s}));
            QCOMPARE(sent.redirect, u"https://studio.quillstreak.com/blocked.html?words=0&goal=500&site="_s);
        }
    }

    void offlineTheExtensionsOwnPageIsUsed()
    {
        WatcherFixture w;
        w.blockSites({u"facebook.com"_s}, {Browsers::chrome});
        // Only the page changes when offline; the query with the figures is the same as online.
        w.network.online = false;
        w.watcher.tick();
        QCOMPARE(w.extensions.scans.size(), 1);
        QCOMPARE(w.extensions.scans[0].redirect, u"inkfence-extension:blocked.html?words=0&goal=500&site="_s);
    }

    void aTickDuringABatchDoesNothing()
    {
        WatcherFixture w;
        w.blockSites({u"facebook.com"_s}, {Browsers::chrome});
        // Holds the answer back so that the batch stays open: the second tick finds the watcher
        // busy and sends nothing. Once release delivers the answer, the next tick scans again,
        // which gives 2.
        w.extensions.holdAnswers = true;
        w.watcher.tick();
        w.watcher.tick();
        QCOMPARE(w.extensions.scans.size(), 1);
        QVERIFY(w.watcher.isBusy());
        w.extensions.release();
        QVERIFY(!w.watcher.isBusy());
        w.watcher.tick();
        QCOMPARE(w.extensions.scans.size(), 2);
    }

    void unreadableBrowserIsClosedWholeUntilItReadsAgain()
    {
        WatcherFixture w;
        w.blockSites({u"facebook.com"_s}, {Browsers::chrome, Apps::editor});
        // The extension is linked but can't see tabs, so one tick is enough to block the browser;
        // no grace time and no question come first.
        w.extensions.links[Browsers::chrome.id] = Link::CannotRead;
        w.watcher.tick();
        QCOMPARE(w.b.blocker->permissionBlocked(), QSet<QString>{Browsers::chrome.id});
        // The sweep that follows warns about it, with why.
        QCOMPARE(w.b.warnedTitles(), QStringList{u"Google Chrome is blocked"_s});
        QCOMPARE(w.b.warnings().first().content.detail, std::optional(BlockerText::permissionDetail(u"Google Chrome"_s)));

        // A failed scan changes nothing; one that reads takes it out again.
        w.extensions.failing << Browsers::chrome.id;
        w.watcher.tick();
        QCOMPARE(w.b.blocker->permissionBlocked(), QSet<QString>{Browsers::chrome.id});
        w.extensions.failing.clear();
        w.extensions.links[Browsers::chrome.id] = Link::Reading;
        w.watcher.tick();
        QVERIFY(w.b.blocker->permissionBlocked().isEmpty());
    }

    void browserWithoutTheExtensionIsShownHowOnceThenClosedAMinuteLater()
    {
        WatcherFixture w;
        w.blockSites({u"facebook.com"_s}, {Browsers::chrome});
        w.watcher.tick();
        // The first sighting is at 0, this tick comes one millisecond short of the grace time, and
        // the next reaches it exactly and opens the page. From there a separate minute runs, 59 s
        // and then 1 s, so the browser is blocked at linkGraceMsecs + 60 s.
        w.b.f.clock.advance(BrowserWatcher::linkGraceMsecs - 1);
        w.watcher.tick();
        QVERIFY(w.b.workspace.opened.isEmpty()); // it may still link

        w.b.f.clock.advance(1);
        w.watcher.tick();
        QCOMPARE(w.watcher.asked(), QSet<QString>{Browsers::chrome.id});
        QCOMPARE(w.b.workspace.opened.size(), 1);
        QCOMPARE(w.b.workspace.opened.first().id, Browsers::chrome.id);
        QVERIFY(w.b.blocker->permissionBlocked().isEmpty());

        w.b.f.clock.advance(59'000);
        w.watcher.tick();
        QCOMPARE(w.b.workspace.opened.size(), 1); // asked once per run
        QVERIFY(w.b.blocker->permissionBlocked().isEmpty());

        w.b.f.clock.advance(1'000);
        w.watcher.tick();
        QCOMPARE(w.b.blocker->permissionBlocked(), QSet<QString>{Browsers::chrome.id});
        QCOMPARE(w.b.warnedTitles(), QStringList{u"Google Chrome is blocked"_s});
        QCOMPARE(w.b.workspace.opened.size(), 1);
    }

    // A browser that has the extension is seen running before the extension
    // links: it must not be sent the page on adding it.
    void browserThatLinksSoonAfterStartingIsNeverAsked()
    {
        WatcherFixture w;
        w.blockSites({u"facebook.com"_s}, {Browsers::chrome});
        w.watcher.tick();
        // The link comes one tick after the first sighting, within the grace time. The full answer
        // time then passes too, but with no question asked nothing can count as a refusal.
        w.b.f.clock.advance(BrowserWatcher::tickMsecs);
        w.extensions.links[Browsers::chrome.id] = Link::Reading;
        w.watcher.tick();
        w.b.f.clock.advance(BrowserAccess::answerMsecs);
        w.watcher.tick();
        QVERIFY(w.watcher.asked().isEmpty());
        QVERIFY(w.b.workspace.opened.isEmpty());
        QVERIFY(w.b.blocker->permissionBlocked().isEmpty());
        QVERIFY(w.b.warnings().isEmpty());
    }

    // Seen without the extension, then not seen for a while: was it the same
    // run of the browser? Only a failed scan says nothing about that.
    void timeWithoutTheExtensionCountsOnlyWhileSeen_data()
    {
        QTest::addColumn<Gap>("gap");
        QTest::addColumn<bool>("asked");
        // False means that the time without the extension starts again after the gap, true that
        // the time before the gap still counts.
        QTest::newRow("the browser quit and started again") << Gap::BrowserRestarted << false;
        QTest::newRow("no site listed for a while") << Gap::NoSites << false;
        QTest::newRow("blocking stopped for a while") << Gap::NotBlocking << false;
        QTest::newRow("its scans failed for a while") << Gap::ScansFailed << true;
    }
    void timeWithoutTheExtensionCountsOnlyWhileSeen()
    {
        QFETCH(Gap, gap);
        QFETCH(bool, asked);
        WatcherFixture w;
        const QStringList sites{u"facebook.com"_s};
        w.blockSites(sites, {Browsers::chrome});
        // The first sighting without the extension, at 0. The gap is in place for the tick at
        // tickMsecs and over by the tick at linkGraceMsecs.
        w.watcher.tick();
        w.b.f.clock.advance(BrowserWatcher::tickMsecs);
        switch (gap) {
        case Gap::BrowserRestarted:
            w.b.workspace.running.clear();
            break;
        case Gap::NoSites:
            w.b.f.config.update([](Config &c) { c.blockedDomains.clear(); });
            break;
        case Gap::NotBlocking:
            w.b.f.config.update([](Config &c) { c.blocking.alwaysOn = false; });
            break;
        case Gap::ScansFailed:
            w.extensions.failing << Browsers::chrome.id;
            break;
        }
        // This tick is what lets the watcher notice the gap; without it the sightings on either
        // side would look like one unbroken stretch.
        w.watcher.tick();
        QVERIFY(w.b.workspace.opened.isEmpty());

        w.blockSites(sites, {Browsers::chrome});
        w.extensions.failing.clear();
        // Brings the total since the first sighting to exactly linkGraceMsecs, as tickMsecs have
        // passed already. A count that went on is due now and opens the page; one that starts
        // again has only just begun and opens nothing.
        w.b.f.clock.advance(BrowserWatcher::linkGraceMsecs - BrowserWatcher::tickMsecs);
        w.watcher.tick();
        QCOMPARE(w.b.workspace.opened.size(), asked ? 1 : 0);
    }

    void redirectsInOneBatchAskForOneCheck()
    {
        WatcherFixture w;
        // With a saved token the status engine can send requests. Its first one is answered with
        // 10 words before the counting starts.
        w.b.f.tokens.save(EngineFixture::token(), FocusServer::production());
        w.blockSites({u"facebook.com"_s}, {Browsers::chrome, Browsers::chromium});
        w.b.f.status->start();
        w.b.f.pump();
        w.b.f.http.answerWords(w.b.f.today(), 10);
        w.b.f.clock.advance(20'000); // past the minimum interval
        // Starting the engine has already sent something, so the checks below count from this
        // number.
        const qsizetype asked = w.b.f.http.sent.size();
        // Two browsers report one redirect each in the same batch, yet the requests grow by 1: the
        // batch asks once, not once per browser.
        w.extensions.links = {{Browsers::chrome.id, Link::Reading}, {Browsers::chromium.id, Link::Reading}};
        w.extensions.redirectCounts = {{Browsers::chrome.id, 1}, {Browsers::chromium.id, 1}};
        w.watcher.tick();
        w.b.f.pump();
        QCOMPARE(w.b.f.http.sent.size(), asked + 1);

        // Nothing redirected: no check.
        w.b.f.http.answerWords(w.b.f.today(), 10);
        // The last request is answered and the interval has passed again, so a check would be free
        // to go out; the emptied redirect counts are what keep it from being sent.
        w.b.f.clock.advance(20'000);
        w.extensions.redirectCounts.clear();
        w.watcher.tick();
        w.b.f.pump();
        QCOMPARE(w.b.f.http.sent.size(), asked + 1);
    }

    void watcherGoneBeforeTheAnswerIsHarmless()
    {
        WatcherFixture w;
        w.blockSites({u"facebook.com"_s}, {Browsers::chrome});
        w.extensions.holdAnswers = true;
        // A second watcher on the same services, owned here so that it can be destroyed while its
        // scan is still open; the fixture's own lives until the test ends.
        auto watcher = std::make_unique<BrowserWatcher>(BrowserWatcher::Services{
            *w.b.f.status, w.b.f.config, w.b.workspace, w.extensions, w.access, w.network, w.b.f.clock});
        watcher->setBlocker(w.b.blocker.get());
        watcher->tick();
        watcher.reset();
        // Delivers the answer after its watcher is gone. It must not touch the destroyed object,
        // and the blocker's set stays empty.
        w.extensions.release();
        QVERIFY(w.b.blocker->permissionBlocked().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestBrowserWatcher)
#include "tst_browserwatcher.moc"
