/*
 * Drives the browser watcher tick by tick and checks how it treats each running browser instance.
 * An instance with a reading link is sent the site list and a redirect address. One without gets a
 * short grace to link, is then shown the help page once, and after the allowance is handed to the
 * app blocker to be closed whole. The access record keeps when an instance was asked, and the
 * blocker fixture provides clock, configuration and workspace. Time alone changes nothing: a test
 * has to move the clock first and then call `tick()`.
 */
#include "WatcherFixture.h"

#include "enforcement/BlockerText.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

using Link = BrowserExtensions::Link;

namespace {
// Reasons why a browser once seen without the extension may not be seen so at the next tick.
enum class Gap { BrowserRestarted, NoSites, NotBlocking, ScansFailed };
}
// QTest carries data columns as meta types, so both types are declared here, at global scope and
// before any test uses them as a column.
Q_DECLARE_METATYPE(Gap)
Q_DECLARE_METATYPE(std::optional<int>)

// The watcher's tick on fake extensions, the manual clock and the virtual
// scheduler.
class TestBrowserWatcher : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row lacks one thing a scan needs: blocking, a site that is left after the rules, or a
    // running browser the watcher knows.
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
        if (!blocking)
            w.b.f.config.stopToday();
        // Chrome counts as linked and readable in every row, so a missing link can't be the reason
        // that no scan is sent.
        w.extensions.links[Browsers::chrome.id] = Link::Reading;
        w.watcher.tick();
        QVERIFY(w.extensions.scans.isEmpty());
        // A tick with nothing to send must not leave a batch open, or the next tick would be held
        // up.
        QVERIFY(!w.watcher.isBusy());
    }

    // The sites are cleaned before they are sent: `Facebook.com` goes out in lower case, the news
    // address is cut down to its host, and the service's own site is dropped. Both browsers get
    // the same list.
    void everyLinkedBrowserGetsTheSitesAndTheRedirect()
    {
        WatcherFixture w;
        w.blockSites({u"Facebook.com"_s, u"quillstreak.com"_s, u"https://news.example.org/x"_s},
                     {Apps::editor, Browsers::chromium, Browsers::chrome});
        w.extensions.links = {{Browsers::chrome.id, Link::Reading}, {Browsers::chromium.id, Link::Reading}};
        w.watcher.tick();
        QCOMPARE(w.extensions.scans.size(), 2);
        // In the watcher's own order, not the workspace's.
        QCOMPARE(w.extensions.scans[0].browserId, Browsers::chrome.id);
        QCOMPARE(w.extensions.scans[1].browserId, Browsers::chromium.id);
        for (const auto &sent : w.extensions.scans) {
            QCOMPARE(sent.domains, (QStringList{u"facebook.com"_s, u"news.example.org"_s}));
            // Carries the count and the goal, 0 of 500 words here, and ends with an open `site=`.
            QCOMPARE(sent.redirect, u"https://studio.quillstreak.com/blocked.html?words=0&goal=500&site="_s);
        }
    }

    // Without a network the hosted page could not load, so the redirect names a page of the
    // extension. The query stays the same as online.
    void offlineTheExtensionsOwnPageIsUsed()
    {
        WatcherFixture w;
        w.blockSites({u"facebook.com"_s}, {Browsers::chrome});
        w.extensions.links[Browsers::chrome.id] = Link::Reading;
        w.network.online = false;
        w.watcher.tick();
        QCOMPARE(w.extensions.scans.size(), 1);
        QCOMPARE(w.extensions.scans[0].redirect, u"inkfence-extension:blocked.html?words=0&goal=500&site="_s);
    }

    void aTickDuringABatchDoesNothing()
    {
        WatcherFixture w;
        w.blockSites({u"facebook.com"_s}, {Browsers::chrome});
        w.extensions.links[Browsers::chrome.id] = Link::Reading;
        // Keeps the first scan unanswered, so the batch is still open when the second tick comes.
        w.extensions.holdAnswers = true;
        w.watcher.tick();
        w.watcher.tick();
        QCOMPARE(w.extensions.scans.size(), 1);
        QVERIFY(w.watcher.isBusy());
        // The last answer closes the batch; only then does a tick scan again, which brings the
        // total to two.
        w.extensions.releaseHeld();
        QVERIFY(!w.watcher.isBusy());
        w.watcher.tick();
        QCOMPARE(w.extensions.scans.size(), 2);
    }

    // A link that can't read tabs is acted on in the very tick that finds it, with no grace or
    // allowance. The way back is as quick: the first scan that reads lifts the block.
    void unreadableBrowserIsClosedWholeUntilItReadsAgain()
    {
        WatcherFixture w;
        w.blockSites({u"facebook.com"_s}, {Browsers::chrome, Apps::editor});
        w.extensions.links[Browsers::chrome.id] = Link::CannotRead;
        w.watcher.tick();
        QCOMPARE(w.b.blocker->permissionBlocked(), QList<RunningApp>{Browsers::chrome});
        // The sweep that follows warns about it, with why.
        QCOMPARE(w.b.warnedTitles(), QStringList{u"Google Chrome is blocked"_s});
        QCOMPARE(w.b.warnings().first().content.detail, std::optional(BlockerText::permissionDetail(u"Google Chrome"_s)));

        // A failed scan changes nothing; one that reads takes it out again.
        w.extensions.failing << Browsers::chrome.id;
        w.watcher.tick();
        // A failure proves neither that the tabs can be read nor that they can't, so the earlier
        // finding stands.
        QCOMPARE(w.b.blocker->permissionBlocked(), QList<RunningApp>{Browsers::chrome});
        w.extensions.failing.clear();
        w.extensions.links[Browsers::chrome.id] = Link::Reading;
        w.watcher.tick();
        QVERIFY(w.b.blocker->permissionBlocked().isEmpty());
    }

    // No link is set at all, which stands for a browser without the extension. The first tick
    // starts the grace, the tick at its end opens the help page, and the one 60 seconds after that
    // finds the allowance used up.
    void browserWithoutTheExtensionIsShownHowOnceThenClosedAMinuteLater()
    {
        WatcherFixture w;
        w.blockSites({u"facebook.com"_s}, {Browsers::chrome});
        w.watcher.tick();
        // One millisecond short of the grace, no page may open yet.
        w.b.f.clock.advance(BrowserWatcher::linkGraceMsecs - 1);
        w.watcher.tick();
        QVERIFY(w.extensions.openedIn.isEmpty()); // it may still link

        w.b.f.clock.advance(1);
        w.watcher.tick();
        QVERIFY(w.access.wasAsked(Browsers::chrome));
        // The help page opens in that browser itself.
        QCOMPARE(w.extensions.openedIn.size(), 1);
        QCOMPARE(w.extensions.openedIn.first().instance, Browsers::chrome);
        QCOMPARE(w.extensions.openedIn.first().urls, QStringList{w.extensions.helpPage(Browsers::chrome.id).toString()});
        // The desktop's way of opening the page is only for when the browser itself can't be given
        // it, so it must be unused.
        QVERIFY(w.b.workspace.opened.isEmpty());
        QVERIFY(w.b.blocker->permissionBlocked().isEmpty());

        // At 59 seconds the browser is neither asked again nor closed; the next second completes
        // the minute.
        w.b.f.clock.advance(59'000);
        w.watcher.tick();
        QCOMPARE(w.extensions.openedIn.size(), 1); // asked once
        QVERIFY(w.b.blocker->permissionBlocked().isEmpty());

        w.b.f.clock.advance(1'000);
        w.watcher.tick();
        QCOMPARE(w.b.blocker->permissionBlocked(), QList<RunningApp>{Browsers::chrome});
        QCOMPARE(w.b.warnedTitles(), QStringList{u"Google Chrome is blocked"_s});
        QCOMPARE(w.extensions.openedIn.size(), 1);
    }

    // Where the page can't be opened in the instance, the desktop starts
    // the browser with it.
    void helpPageFallsBackOnTheDesktop()
    {
        WatcherFixture w;
        w.blockSites({u"facebook.com"_s}, {Browsers::chrome});
        // Makes opening the page in the instance fail, which leaves the workspace as the only way
        // to show it.
        w.extensions.openInWorks = false;
        w.watcher.tick();
        w.b.f.clock.advance(BrowserWatcher::linkGraceMsecs);
        w.watcher.tick();
        QCOMPARE(w.b.workspace.opened.size(), 1);
        // The page has to go to the browser it is about, not to the desktop's default one.
        QCOMPARE(w.b.workspace.opened.first().id, Browsers::chrome.id);
    }

    // One linked browser vouches for no other: a second instance of the same
    // browser (another data folder) is read or closed on its own, and the
    // linked one stays.
    void eachInstanceIsReadOrClosedOnItsOwn()
    {
        WatcherFixture w;
        // Same id and name as the first Chromium, told apart only by process number and start
        // time.
        const RunningApp second{Browsers::chromium.id, Browsers::chromium.name, 6300, 920};
        w.blockSites({u"facebook.com"_s}, {Browsers::chromium, second});
        // The link carries the process number and start time of the first instance, so nothing in
        // it speaks for the second.
        w.extensions.profilesByHand << BrowserExtensions::Profile{1, Browsers::chromium.id, Browsers::chromium.pid,
                                                                  Browsers::chromium.startTime, u"p1"_s, Link::Reading, 1};
        w.extensions.redirectCounts[Browsers::chromium.id] = 0;
        w.watcher.tick();
        QCOMPARE(w.extensions.scans.size(), 1);
        // The scan is addressed to that link and not to the browser's id, which both instances
        // share.
        QCOMPARE(w.extensions.scans.first().link, quint64(1));
        w.b.f.clock.advance(BrowserWatcher::linkGraceMsecs);
        w.watcher.tick();
        QCOMPARE(w.extensions.openedIn.size(), 1);
        QCOMPARE(w.extensions.openedIn.first().instance, second);
        w.b.f.clock.advance(BrowserAccess::answerMsecs);
        w.watcher.tick();
        // Only the second instance went through help page, allowance and block. The linked one is
        // checked below, as a block by id would have caught it too.
        QCOMPARE(w.b.blocker->permissionBlocked(), QList<RunningApp>{second});
        QCOMPARE(w.b.warnedTitles(), QStringList{u"Chromium is blocked"_s});
        QVERIFY(!w.b.blocker->isBlocked(Browsers::chromium));
    }

    // A link speaks for the instance its browser's main process is part of,
    // whatever the host called the browser; one whose main process could
    // not be checked speaks for none.
    void aLinkCountsForTheInstanceItsMainProcessIsIn_data()
    {
        // What decides is the process number: it must be the lead's own or that of a process below
        // it. The browser id the host reports is ignored, even when it is empty or names Chrome. A
        // number of 0 belongs to no instance.
        QTest::addColumn<qint64>("pid");
        QTest::addColumn<QString>("hostSays");
        QTest::addColumn<bool>("read");
        QTest::newRow("the lead itself") << Browsers::chromium.pid << Browsers::chromium.id << true;
        QTest::newRow("a process under the lead") << qint64(6201) << Browsers::chromium.id << true;
        QTest::newRow("a host that could not name its browser") << Browsers::chromium.pid << QString() << true;
        QTest::newRow("a host that named another browser") << Browsers::chromium.pid << Browsers::chrome.id << true;
        QTest::newRow("main process not checked") << qint64(0) << Browsers::chromium.id << false;
        QTest::newRow("another instance's process") << qint64(7000) << Browsers::chromium.id << false;
    }
    void aLinkCountsForTheInstanceItsMainProcessIsIn()
    {
        QFETCH(qint64, pid);
        QFETCH(QString, hostSays);
        QFETCH(bool, read);
        WatcherFixture w;
        w.blockSites({u"facebook.com"_s}, {Browsers::chromium});
        // Places process 6201 under Chromium's lead, 6200. Process 7000 gets no parent, so it
        // can't be traced to this instance.
        w.b.workspace.children[6201] = Browsers::chromium.pid;
        // Only the lead's own process has the lead's start time; the others get a different one,
        // so they can't count by looking like the lead.
        const quint64 start = pid == Browsers::chromium.pid ? Browsers::chromium.startTime : 1;
        w.extensions.profilesByHand << BrowserExtensions::Profile{9, hostSays, pid, start, u"p"_s, Link::Reading, 1};
        w.watcher.tick();
        QCOMPARE(w.extensions.scans.size(), read ? 1 : 0);
        w.b.f.clock.advance(BrowserWatcher::linkGraceMsecs);
        w.watcher.tick();
        // The counterpart of the scan: an instance that no link speaks for is asked once the grace
        // is over, one that is read never is.
        QCOMPARE(w.access.wasAsked(Browsers::chromium), !read);
    }

    // Windows on the screen that the linked profiles don't report are of a
    // profile without the extension or a Guest's: that instance is unread
    // until they are gone. Where windows can't be counted, the link is
    // enough.
    void windowsNoLinkedProfileReportsMakeTheInstanceUnread_data()
    {
        // The instance is unread when more windows are on screen than its profiles report
        // together. Reports of 1 and 2 cover 3 windows, while a single report of 2 leaves one
        // over. Fewer on screen is fine. With no count on either side, a missing one or a report
        // of -1, the link alone decides.
        QTest::addColumn<std::optional<int>>("onScreen");
        QTest::addColumn<QList<int>>("reported"); // by each linked profile
        QTest::addColumn<bool>("read");
        QTest::newRow("as many as reported") << std::optional<int>(2) << QList<int>{2} << true;
        QTest::newRow("fewer than reported (minimised ones are counted too)")
            << std::optional<int>(1) << QList<int>{2} << true;
        QTest::newRow("two profiles account for them") << std::optional<int>(3) << QList<int>{1, 2} << true;
        QTest::newRow("one more than reported") << std::optional<int>(3) << QList<int>{2} << false;
        QTest::newRow("a second profile's window, not linked") << std::optional<int>(2) << QList<int>{1} << false;
        QTest::newRow("windows not counted here") << std::optional<int>() << QList<int>{1} << true;
        QTest::newRow("a profile that does not say") << std::optional<int>(5) << QList<int>{-1} << true;
    }
    void windowsNoLinkedProfileReportsMakeTheInstanceUnread()
    {
        QFETCH(std::optional<int>, onScreen);
        QFETCH(QList<int>, reported);
        QFETCH(bool, read);
        WatcherFixture w;
        w.blockSites({u"facebook.com"_s}, {Browsers::chromium});
        // Without an entry the fake workspace has no window count for the process, which is what
        // the row "windows not counted here" needs.
        if (onScreen)
            w.b.workspace.windows[Browsers::chromium.pid] = *onScreen;
        // Every profile points at the same process but has its own link number and key, so the
        // reports add up for one instance.
        for (qsizetype i = 0; i < reported.size(); ++i)
            w.extensions.profilesByHand << BrowserExtensions::Profile{quint64(i + 1), Browsers::chromium.id,
                                                                      Browsers::chromium.pid, Browsers::chromium.startTime,
                                                                      u"p%1"_s.arg(i), Link::Reading, reported[i]};
        w.watcher.tick();
        // An instance with surplus windows takes the same path as one without the extension:
        // grace, help page, allowance, then the block. Each stage needs the clock moved and then a
        // tick.
        w.b.f.clock.advance(BrowserWatcher::linkGraceMsecs);
        w.watcher.tick();
        QCOMPARE(w.access.wasAsked(Browsers::chromium), !read);
        w.b.f.clock.advance(BrowserAccess::answerMsecs);
        w.watcher.tick();
        QCOMPARE(w.b.blocker->isPermissionBlocked(Browsers::chromium), !read);

        // The window closed, or its profile linked: read again.
        w.b.workspace.windows.remove(Browsers::chromium.pid);
        // One tick is enough to lift the block, with no waiting time on the way back.
        w.watcher.tick();
        QVERIFY(!w.b.blocker->isPermissionBlocked(Browsers::chromium));
    }

    // The time asked is kept for the day: an Inkfence started again gives
    // no new allowance, a new day does.
    void theAllowanceOutlastsARestartButNotTheDay()
    {
        // Two access records are built one after the other on the same file, as two runs of
        // Inkfence would do. The fixture's own record is given no file and plays no part here.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(u"state/browsers.json"_s);
        WatcherFixture w;
        w.blockSites({u"facebook.com"_s}, {Browsers::chrome});
        // The key tells one profile of a browser from another and stays the same across restarts,
        // unlike the process number.
        w.extensions.profileKeys[Browsers::chrome.pid] = u"--user-data-dir=/home/ann/work"_s;
        BrowserAccess first{{w.b.workspace, w.extensions, w.b.f.clock, file}};
        first.ask(Browsers::chrome);
        w.b.f.clock.advance(30'000);

        BrowserAccess again{{w.b.workspace, w.extensions, w.b.f.clock, file}};
        QVERIFY(again.wasAsked(Browsers::chrome));
        // Asked, but only 30 of the 60 seconds have gone. The second record must count on from the
        // stored time: after 30 more it reports a refusal, while a count started afresh would have
        // half its time left.
        QVERIFY(!again.hasRefused(Browsers::chrome));
        w.b.f.clock.advance(30'000);
        QVERIFY(again.hasRefused(Browsers::chrome));
        // The same browser started again on that profile is the same one asked.
        const RunningApp restarted{Browsers::chrome.id, Browsers::chrome.name, 6111, 999};
        w.extensions.profileKeys[restarted.pid] = u"--user-data-dir=/home/ann/work"_s;
        // New process number and start time, same key: restarting the browser does not bring a new
        // allowance.
        QVERIFY(again.hasRefused(restarted));
        // Another profile has its own.
        const RunningApp other{Browsers::chrome.id, Browsers::chrome.name, 6112, 999};
        QVERIFY(!again.wasAsked(other));

        // A full day on, the stored entry belongs to an earlier day and a record built now must
        // not take it over.
        w.b.f.clock.advance(24 * 3600 * 1000);
        BrowserAccess tomorrow{{w.b.workspace, w.extensions, w.b.f.clock, file}};
        QVERIFY(!tomorrow.wasAsked(Browsers::chrome));
    }

    // A damaged record asks nothing, and a longer allowance can't be set.
    void aDamagedRecordAndALongerAllowance()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(u"browsers.json"_s);
        QFile damaged(file);
        // The text breaks off inside the array, so it can't be parsed as JSON. The record then
        // starts empty.
        QVERIFY(damaged.open(QIODevice::WriteOnly) && damaged.write("{\"day\": 7, \"asked\": [") > 0);
        damaged.close();
        WatcherFixture w;
        // Ten times the standard allowance is requested, but the standard value is the upper
        // limit, so the result is `answerMsecs` itself.
        BrowserAccess access{{w.b.workspace, w.extensions, w.b.f.clock, file, 10 * BrowserAccess::answerMsecs}};
        QVERIFY(!access.wasAsked(Browsers::chrome));
        QCOMPARE(access.allowanceMsecs(), BrowserAccess::answerMsecs);
        // The record still works after the damaged start: asking is noted and runs out at the
        // normal time.
        access.ask(Browsers::chrome);
        w.b.f.clock.advance(BrowserAccess::answerMsecs);
        QVERIFY(access.hasRefused(Browsers::chrome));
    }

    // A browser that has the extension is seen running before the extension
    // links: it must not be sent the page on adding it.
    void browserThatLinksSoonAfterStartingIsNeverAsked()
    {
        WatcherFixture w;
        w.blockSites({u"facebook.com"_s}, {Browsers::chrome});
        // The first tick sees Chrome without a link and starts its grace; the link comes one tick
        // later, within it.
        w.watcher.tick();
        w.b.f.clock.advance(BrowserWatcher::tickMsecs);
        w.extensions.links[Browsers::chrome.id] = Link::Reading;
        w.watcher.tick();
        // Enough time for the grace and the allowance to matter if the first sighting still
        // counted. The link must have cleared it.
        w.b.f.clock.advance(BrowserAccess::answerMsecs);
        w.watcher.tick();
        QVERIFY(!w.access.wasAsked(Browsers::chrome));
        QVERIFY(w.extensions.openedIn.isEmpty());
        QVERIFY(w.b.blocker->permissionBlocked().isEmpty());
        QVERIFY(w.b.warnings().isEmpty());
    }

    // Seen without the extension, then not seen for a while: was it the same
    // run of the browser? Only a failed scan says nothing about that.
    void timeWithoutTheExtensionCountsOnlyWhileSeen_data()
    {
        // In the first three rows the watcher has a tick at which the browser is not seen without
        // the extension, so the time starts over. A failed scan is no evidence that the extension
        // was there, so the time runs on.
        QTest::addColumn<Gap>("gap");
        QTest::addColumn<bool>("asked");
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
        w.watcher.tick();
        w.b.f.clock.advance(BrowserWatcher::tickMsecs);
        switch (gap) {
        case Gap::BrowserRestarted:
            // The same Chrome, with the same process number, is put back later. Being absent at a
            // single tick is enough to start the time over.
            w.b.workspace.running.clear();
            break;
        case Gap::NoSites:
            w.b.f.config.update([](Config &c) { c.blockedDomains.clear(); });
            break;
        case Gap::NotBlocking:
            w.b.f.config.update([](Config &c) { c.blocking.alwaysOn = false; });
            break;
        case Gap::ScansFailed:
            // Linked, but its scans fail: the bridge's fault.
            w.extensions.links[Browsers::chrome.id] = Link::Reading;
            w.extensions.failing << Browsers::chrome.id;
            break;
        }
        // This tick has to come while the gap lasts; without it the watcher would never notice the
        // gap.
        w.watcher.tick();
        QVERIFY(w.extensions.openedIn.isEmpty());

        // Puts back sites, browser and Always on together, whichever of them the gap had taken
        // away.
        w.blockSites(sites, {Browsers::chrome});
        w.extensions.failing.clear();
        w.extensions.links.clear();
        // With the one tick already gone, this makes exactly the full grace since the first
        // sighting. If that still counts, the page opens now; if the time started over, it is too
        // early.
        w.b.f.clock.advance(BrowserWatcher::linkGraceMsecs - BrowserWatcher::tickMsecs);
        w.watcher.tick();
        QCOMPARE(w.extensions.openedIn.size(), asked ? 1 : 0);
    }

    // Once blocking ends, and only then, the extensions are told to send
    // the tabs back: once for each end.
    void tabsAreSentBackOnceBlockingEnds()
    {
        WatcherFixture w;
        w.blockSites({u"facebook.com"_s}, {Browsers::chrome});
        w.extensions.links[Browsers::chrome.id] = Link::Reading;
        w.watcher.tick();
        w.watcher.tick();
        // Two ticks while blocking is on must not release anything.
        QCOMPARE(w.extensions.releases, 0);
        w.b.f.config.stopToday();
        w.watcher.tick();
        QCOMPARE(w.extensions.releases, 1);
        // Still not blocking, but the end was already reported, so only the change from blocking
        // to not blocking counts.
        w.watcher.tick();
        QCOMPARE(w.extensions.releases, 1);
        w.b.f.config.startToday();
        // This tick lets the watcher see blocking on again; the next stop is then a new end and
        // gives the second release.
        w.watcher.tick();
        QCOMPARE(w.extensions.releases, 1);
        w.b.f.config.stopToday();
        w.watcher.tick();
        QCOMPARE(w.extensions.releases, 2);
    }

    void redirectsInOneBatchAskForOneCheck()
    {
        WatcherFixture w;
        // A saved sign-in is needed before `start()`, since the test counts requests for word
        // counts.
        w.b.f.tokens.save(EngineFixture::token(), FocusServer::production());
        w.blockSites({u"facebook.com"_s}, {Browsers::chrome, Browsers::chromium});
        w.b.f.status->start();
        w.b.f.pump();
        w.b.f.http.answerWords(w.b.f.today(), 10);
        // Otherwise the minimum interval between checks would hold the request back, and the test
        // could not tell that from a missing one.
        w.b.f.clock.advance(20'000); // past the minimum interval
        // Taken after the start's own requests, so that only those caused by redirects are counted
        // from here on.
        const qsizetype asked = w.b.f.http.sent.size();
        w.extensions.links = {{Browsers::chrome.id, Link::Reading}, {Browsers::chromium.id, Link::Reading}};
        // Each browser reports one redirect, two in the batch, and yet a single request may go
        // out.
        w.extensions.redirectCounts = {{Browsers::chrome.id, 1}, {Browsers::chromium.id, 1}};
        w.watcher.tick();
        w.b.f.pump();
        QCOMPARE(w.b.f.http.sent.size(), asked + 1);

        // Nothing redirected: no check.
        w.b.f.http.answerWords(w.b.f.today(), 10);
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
        // A watcher apart from the fixture's own, because that one is a member and can't be
        // destroyed in the middle of a test.
        auto watcher = std::make_unique<BrowserWatcher>(BrowserWatcher::Services{
            *w.b.f.status, w.b.f.config, w.b.workspace, w.extensions, w.access, w.network, w.b.f.clock});
        watcher->setBlocker(w.b.blocker.get());
        watcher->tick();
        // Destroyed while its scan is still unanswered. The late answer from `releaseHeld()` must
        // not reach the dead object, and the blocker must stay as it was.
        watcher.reset();
        w.extensions.releaseHeld();
        QVERIFY(w.b.blocker->permissionBlocked().isEmpty());
    }
};

// Extensions, network and clock are fakes, so neither a browser nor a display is needed to run
// this.
QTEST_GUILESS_MAIN(TestBrowserWatcher)
#include "tst_browserwatcher.moc"
