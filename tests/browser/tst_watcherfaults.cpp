// The app's browser watcher on a real Chromium when the bridge fails under
// it: a host that stops answering or dies while a tick's scan is out, the
// app's socket file removed, hundreds of tabs in one scan. The event loop
// keeps turning, the tick's batch ends within a bounded time, the next tick
// works, and no fault is held against Chromium: no help page, no denial, no
// warning, nothing closed.

#include "ChromiumWatcher.h"

#include "platform/NetworkStatus.h"
#include "platform/linux/browser/BridgePaths.h"

#include <QFile>
#include <QMap>
#include <QTimer>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

// The extension's own page: it needs no network.
struct Offline final : NetworkStatus {
    bool isOnline() const override { return false; }
};

// Counts the event loop's turns while the watcher's batch is out: a main
// thread held by the scan would turn only once the batch had ended.
class LoopTurns {
public:
    explicit LoopTurns(const BrowserWatcher &watcher)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this, &watcher] { count += watcher.isBusy() ? 1 : 0; });
        m_timer.start(50);
    }
    int count = 0;

private:
    QTimer m_timer;
};

enum class Fault { HostStops, HostDies, SocketFileRemoved };

} // namespace

class TestWatcherFaults : public QObject {
    Q_OBJECT

    Offline m_network;
    std::unique_ptr<ChromiumWatcher> m_w;

    QString page(const QString &host, const QString &path = u"/"_s) { return m_w->world.pages().url(host, path); }
    static QString blockedPage(const QString &site)
    {
        return u"chrome-extension://"_s + QLatin1StringView(BridgePaths::extensionId)
               + u"/blocked.html?words=120&goal=500&site="_s + site;
    }
    bool relinked()
    {
        for (int waited = 0; waited < 15000; waited += 50) {
            if (m_w->world.bridge().link(ChromiumBridge::browser) == BrowserExtensions::Link::Reading)
                return true;
            QTest::qWait(50);
        }
        return false;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_w = std::make_unique<ChromiumWatcher>(m_network);
        QVERIFY2(m_w->start(), qPrintable(m_w->world.errorString()));
    }
    void cleanupTestCase() { m_w.reset(); }

    // Each row blocks sites of its own: the last row's scan may still be
    // in force.
    void faultWhileATickIsOut_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("name");
        QTest::newRow("the host stops answering") << Fault::HostStops << u"stops"_s;
        QTest::newRow("the host dies") << Fault::HostDies << u"dies"_s;
        QTest::newRow("the app's socket file is removed") << Fault::SocketFileRemoved << u"nofile"_s;
    }
    void faultWhileATickIsOut()
    {
        QFETCH(Fault, fault);
        QFETCH(QString, name);
        QVERIFY(relinked()); // the last row may have ended the host
        const QList<qint64> hosts = m_w->world.chromium().hosts();
        QCOMPARE(hosts.size(), 1);
        const auto host = pid_t(hosts.first());

        const QString first = u"first."_s + name + u".test"_s;
        QVERIFY(!m_w->open(page(u"x."_s + first)).isEmpty());
        const QString allowed = page(u"notfirst."_s + name + u".test"_s);
        const QString allowedTab = m_w->open(allowed);
        QVERIFY(!allowedTab.isEmpty());
        m_w->blockSites({first});
        LoopTurns turns(*m_w->watcher);
        m_w->watcher->tick();
        switch (fault) {
        case Fault::HostStops:
            kill(host, SIGSTOP);
            break;
        case Fault::HostDies:
            kill(host, SIGKILL);
            break;
        case Fault::SocketFileRemoved:
            QVERIFY(QFile::remove(m_w->world.bridge().socketPath()));
            break;
        }
        QVERIFY(m_w->watcher->isBusy());
        const bool ended = m_w->tickAndWait(10000); // the bridge gives up on a scan after 3 s
        if (fault == Fault::HostStops)
            kill(host, SIGCONT);
        QVERIFY(ended);
        // Only a host that stops keeps the scan out until the bridge's bound;
        // a dead host or socket ends it at once.
        if (fault == Fault::HostStops)
            QVERIFY(turns.count > 0);
        QVERIFY(m_w->nothingHeldAgainstChromium());

        // Whatever the first scan left behind, a tab on another site can
        // only be sent away by the next tick.
        if (fault == Fault::HostDies)
            QVERIFY(relinked()); // Chromium starts another host
        QTest::qWait(300); // a late answer of the first scan has arrived
        const QString second = u"second."_s + name + u".test"_s;
        const QString tab = m_w->open(page(u"x."_s + second));
        QVERIFY(!tab.isEmpty());
        m_w->blockSites({second});
        QVERIFY(m_w->tickAndWait());
        QVERIFY(m_w->world.waitForUrl(tab, blockedPage(u"x."_s + second)));
        QCOMPARE(m_w->urlOf(allowedTab), allowed);
        QVERIFY(m_w->nothingHeldAgainstChromium());
    }

    void hundredsOfTabsInOneTick()
    {
        const QString opener = m_w->open(page(u"opener.test"_s));
        QVERIFY(!opener.isEmpty());
        const QString script = u"setTimeout(() => { for (let i = 0; i < 200; ++i) window.open(i %% 20 === 0 ? "
                               "'http:' + '//t' + i + '.many.test:%1/' : 'about:blank#' + i, '_blank'); }, 0); true"_s;
        const QString opening = QString(script).replace(u"%%"_s, u"%"_s).arg(m_w->world.pages().port());
        QCOMPARE(m_w->world.chromium().evaluate(opener, opening, true), QJsonValue(true));
        QTRY_VERIFY_WITH_TIMEOUT(m_w->world.chromium().tabs().size() >= 201, 30000);
        QTest::qWait(500); // every load under way

        // The earlier rows' tabs on blocked pages stay there.
        auto onBlockedPages = [this] {
            QMap<QString, QString> urls;
            for (const ChromiumSession::Tab &tab : m_w->world.chromium().tabs()) {
                if (tab.url.contains(u"/blocked.html?"_s))
                    urls.insert(tab.id, tab.url);
            }
            return urls;
        };
        const QMap<QString, QString> before = onBlockedPages();
        m_w->blockSites({u"many.test"_s});
        QVERIFY(m_w->tickAndWait());
        QStringList expected;
        for (int i = 0; i < 200; i += 20)
            expected << blockedPage(u"t%1.many.test"_s.arg(i));
        expected.sort();
        // Exactly the ten tabs on blocked hosts, none of the blank ones.
        auto sentAway = [&] {
            QStringList urls;
            const QMap<QString, QString> now = onBlockedPages();
            for (auto it = now.cbegin(); it != now.cend(); ++it) {
                if (!before.contains(it.key()))
                    urls << it.value();
            }
            urls.sort();
            return urls;
        };
        QTRY_COMPARE_WITH_TIMEOUT(sentAway(), expected, 10000);
        QTest::qWait(300); // nothing else follows
        QCOMPARE(sentAway(), expected);
        QVERIFY(m_w->nothingHeldAgainstChromium());
    }
};

QTEST_GUILESS_MAIN(TestWatcherFaults)
#include "tst_watcherfaults.moc"
