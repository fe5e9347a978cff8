// How fast a blocked site leaves a tab in a real headless Chromium with the
// Inkfence extension, the native host and the app's end of the bridge:
//   navigation  a tab already open is sent to a blocked address within five
//               seconds of a scan; from the navigation's start to the
//               request for the blocked page (the goal is 50 ms or less),
//               and how many requests reached the blocked site itself (the goal is none:
//               the browser's own rules send the navigation away first);
//   tick        a tab on a site that is not blocked yet; the site is listed
//               at a random moment between two ticks (as when blocking
//               starts), and the next tick's scan sends the tab away; from
//               the listing to the request for the blocked page (the goal
//               is 1.6 s or less for the worst);
//   scan        from the scan sent to the count received, with tabs waiting
//               on blocked hosts, and until the last blocked page is asked for.
// Then the same navigation and tick rounds in a real headless Firefox ESR
// (its tabs steered through WebDriver BiDi), so that both families' figures
// come from one run on one machine.
// The figures are printed, never asserted.
//   bench_browser_redirect [ROUNDS]

#include "ChromiumBridge.h"
#include "FirefoxBridge.h"

#include "enforcement/BrowserWatcher.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <cstdio>
#include <random>

using namespace Qt::StringLiterals;

namespace {

// Looks every millisecond, not every ten as the tests' waitFor does: the
// figures are in milliseconds.
template<typename Done>
bool pollFor(Done done, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        spinEvents(1);
    return done();
}

// The time the loopback server saw the blocked page asked for with this site.
std::optional<qint64> blockedPageAsked(const LoopbackPages &pages, const QString &site)
{
    for (const LoopbackPages::Request &request : pages.requests()) {
        if (request.target.startsWith(u"/blocked.html"_s) && request.target.endsWith(u"site="_s + site))
            return request.atNs;
    }
    return std::nullopt;
}

bool siteAsked(const LoopbackPages &pages, const QString &site)
{
    const QList<LoopbackPages::Request> &requests = pages.requests();
    return std::any_of(requests.begin(), requests.end(),
                       [&](const LoopbackPages::Request &request) { return request.host == site; });
}

void report(const char *what, QList<double> ms)
{
    if (ms.isEmpty()) {
        std::printf("%-44s no figures\n", what);
        return;
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-44s median %6.1f ms   min %6.1f   max %6.1f   (n=%lld)\n", what, ms.at(ms.size() / 2), ms.first(),
                ms.last(), static_cast<long long>(ms.size()));
}

// Firefox's rounds: navigation (the address sent through BiDi, so without
// the commit's time) and tick, as for Chromium below.
int firefoxFigures(int rounds)
{
    FirefoxBridge world;
    if (!world.start() || !world.startFirefox(true)) {
        std::fprintf(stderr, "bench_browser_redirect: Firefox: %s\n", qPrintable(world.errorString()));
        return 1;
    }
    LoopbackPages &pages = world.pages();
    const QString blockedPage = pages.url(u"127.0.0.1"_s, u"/blocked.html?words=1&goal=2&site="_s);

    QList<double> navigation;
    int siteItselfAsked = 0;
    const std::optional<QString> tab = world.firefox().open(pages.url(u"start.test"_s));
    for (int i = 0; i < rounds && tab; ++i) {
        const QString site = u"n%1.nav.test"_s.arg(i);
        world.scan({u"nav.test"_s}, blockedPage);
        const qint64 sent = pages.clock().nsecsElapsed();
        world.firefox().navigate(*tab, pages.url(site));
        if (pollFor([&] { return blockedPageAsked(pages, site).has_value(); }, 5000)) {
            navigation << (*blockedPageAsked(pages, site) - sent) / 1e6;
            siteItselfAsked += siteAsked(pages, site) ? 1 : 0;
        }
    }

    QStringList listed{u"none.test"_s};
    bool scanning = false;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (scanning)
            return;
        scanning = true;
        world.bridge().scan(world.link(), listed, blockedPage,
                            [&scanning](BrowserExtensions::Scan) { scanning = false; });
    });
    ticker.start(BrowserWatcher::tickMsecs);
    QList<double> throughTick;
    std::mt19937 random(9);
    for (int i = 0; i < rounds; ++i) {
        const QString site = u"r%1.tick.test"_s.arg(i);
        const std::optional<QString> id = world.firefox().open(pages.url(site));
        if (!id)
            continue;
        spinEvents(200 + int(random() % BrowserWatcher::tickMsecs));
        listed = QStringList{site};
        const qint64 from = pages.clock().nsecsElapsed();
        if (pollFor([&] { return blockedPageAsked(pages, site).has_value(); }, 5000))
            throughTick << (*blockedPageAsked(pages, site) - from) / 1e6;
        world.firefox().close(*id);
    }
    ticker.stop();
    pollFor([&] { return !scanning; }, 10000);

    report("Firefox: navigation -> blocked page asked", navigation);
    std::printf("%-44s %d of %lld rounds (goal 0)\n", "  requests reaching a blocked site during navigation", siteItselfAsked,
                static_cast<long long>(navigation.size()));
    report("Firefox: tick: site listed -> page asked", throughTick);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 25;

    // The Chromium world ends before Firefox's starts: each has its own home.
    {
    ChromiumBridge world;
    if (!world.start()) {
        std::fprintf(stderr, "bench_browser_redirect: %s\n", qPrintable(world.errorString()));
        return 1;
    }
    LoopbackPages &pages = world.pages();
    const QString blockedPage = pages.url(u"127.0.0.1"_s, u"/blocked.html?words=1&goal=2&site="_s);

    // Navigation: one tab, steered through DevTools like an address typed in.
    // The extension's rules send the request away before it leaves Chromium,
    // so no page of the site ever commits: the page server's log tells both
    // when the blocked page was asked for and whether the site was.
    QList<double> navigation;
    int siteItselfAsked = 0;
    const std::optional<QString> tab = world.chromium().open(pages.url(u"start.test"_s));
    QWebSocket devTools;
    if (tab) {
        devTools.open(QUrl(u"ws://127.0.0.1:%1/devtools/page/%2"_s.arg(world.chromium().devToolsPort()).arg(*tab)));
        pollFor([&] { return devTools.state() == QAbstractSocket::ConnectedState; }, 10000);
    }
    for (int i = 0; i < rounds && devTools.state() == QAbstractSocket::ConnectedState; ++i) {
        const QString site = u"n%1.nav.test"_s.arg(i);
        world.scan({u"nav.test"_s}, blockedPage); // keeps the domains in force
        const QJsonObject call{{u"id"_s, i + 1},
                               {u"method"_s, u"Page.navigate"_s},
                               {u"params"_s, QJsonObject{{u"url"_s, pages.url(site)}}}};
        const qint64 sent = pages.clock().nsecsElapsed();
        devTools.sendTextMessage(QString::fromUtf8(QJsonDocument(call).toJson(QJsonDocument::Compact)));
        if (pollFor([&] { return blockedPageAsked(pages, site).has_value(); }, 5000)) {
            navigation << (*blockedPageAsked(pages, site) - sent) / 1e6;
            siteItselfAsked += siteAsked(pages, site) ? 1 : 0;
        }
    }
    devTools.close();

    // Tick: the app's ticks, every BrowserWatcher::tickMsecs and never while
    // the last scan is out, each a scan of Chromium with the listed sites.
    QStringList listed{u"none.test"_s};
    bool scanning = false;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (scanning)
            return;
        scanning = true;
        world.bridge().scan(world.link(), listed, blockedPage,
                            [&scanning](BrowserExtensions::Scan) { scanning = false; });
    });
    ticker.start(BrowserWatcher::tickMsecs);
    QList<double> throughTick;
    std::mt19937 random(9);
    for (int i = 0; i < rounds; ++i) {
        const QString site = u"r%1.tick.test"_s.arg(i);
        const std::optional<QString> id = world.chromium().open(pages.url(site));
        if (!id)
            continue;
        pollFor([&] { return siteAsked(pages, site); }, 5000);
        spinEvents(200 + int(random() % BrowserWatcher::tickMsecs));
        listed = QStringList{site};
        const qint64 from = pages.clock().nsecsElapsed();
        if (pollFor([&] { return blockedPageAsked(pages, site).has_value(); }, 5000))
            throughTick << (*blockedPageAsked(pages, site) - from) / 1e6;
        world.chromium().close(*id);
    }
    ticker.stop();
    pollFor([&] { return !scanning; }, 10000);

    // Scan: five tabs on blocked hosts, opened before the domains are known.
    QList<double> answered, lastAsked;
    for (int i = 0; i < rounds; ++i) {
        const QString domain = u"r%1.scan.test"_s.arg(i);
        QStringList sites, opened;
        for (int t = 0; t < 5; ++t) {
            sites << u"t%1."_s.arg(t) + domain;
            if (const std::optional<QString> id = world.chromium().open(pages.url(sites.last())))
                opened << *id;
        }
        spinEvents(300);
        std::optional<BrowserExtensions::Scan> result;
        const qint64 sent = pages.clock().nsecsElapsed();
        world.bridge().scan(world.link(), {domain}, blockedPage,
                            [&](BrowserExtensions::Scan scan) { result = scan; });
        pollFor([&] { return result.has_value(); }, 10000);
        const qint64 received = pages.clock().nsecsElapsed();
        if (result && result->outcome == BrowserExtensions::Scan::Outcome::Redirected && result->count == 5) {
            answered << (received - sent) / 1e6;
            if (pollFor([&] { return std::all_of(sites.begin(), sites.end(), [&](const QString &s) {
                                 return blockedPageAsked(pages, s).has_value(); }); }, 5000)) {
                qint64 last = 0;
                for (const QString &s : sites)
                    last = std::max(last, *blockedPageAsked(pages, s));
                lastAsked << (last - sent) / 1e6;
            }
        }
        for (const QString &id : opened)
            world.chromium().close(id);
    }

    report("navigation -> blocked page asked for", navigation);
    std::printf("%-44s %d of %lld rounds (goal 0)\n", "  requests reaching a blocked site during navigation", siteItselfAsked,
                static_cast<long long>(navigation.size()));
    report("tick: site listed -> blocked page asked for", throughTick);
    report("scan sent -> count received (5 tabs)", answered);
    report("scan sent -> last blocked page asked for", lastAsked);
    }
    return firefoxFigures(rounds);
}
