// The bridge with a real Chromium under bad input and broken parts: huge and
// strange addresses, hundreds of tabs, a host that stops answering or dies
// in the middle of a scan, and the app's socket going away. Nothing may
// crash or hang the event loop, and no tab that is not blocked is touched.

#include "ChromiumBridge.h"

#include <QTest>
#include <QTimer>

#include <csignal>

using namespace Qt::StringLiterals;
using Link = BrowserExtensions::Link;
using Scan = BrowserExtensions::Scan;

class TestExtensionFaults : public QObject {
    Q_OBJECT

    std::unique_ptr<ChromiumBridge> m_world;
    QStringList m_opened;

    ChromiumSession &chromium() { return m_world->chromium(); }
    BrowserBridge &bridge() { return m_world->bridge(); }
    QString page(const QString &host, const QString &path = u"/"_s) { return m_world->pages().url(host, path); }
    QString blockedPage() { return page(u"127.0.0.1"_s, u"/blocked.html?words=1&goal=2&site="_s); }

    // New tabs on `urls`, waited for until Chromium lists each with an
    // address; their ids.
    QStringList open(const QStringList &urls)
    {
        QStringList ids;
        for (const QString &url : urls) {
            const std::optional<QString> id = chromium().open(url);
            if (!id)
                return {};
            ids << *id;
            m_opened << *id;
        }
        for (int waited = 0; waited < 20000; waited += 50) {
            const QList<ChromiumSession::Tab> tabs = chromium().tabs();
            const bool listed = std::all_of(ids.begin(), ids.end(), [&](const QString &id) {
                return std::any_of(tabs.begin(), tabs.end(),
                                   [&](const ChromiumSession::Tab &t) { return t.id == id && !t.url.isEmpty(); });
            });
            if (listed)
                return ids;
            QTest::qWait(50);
        }
        return {};
    }
    QHash<QString, QString> shownUrls()
    {
        QHash<QString, QString> byId;
        for (const ChromiumSession::Tab &tab : chromium().tabs())
            byId.insert(tab.id, tab.url);
        return byId;
    }
    // Waits until the link is back after a part was replaced.
    bool relinked()
    {
        for (int waited = 0; waited < 15000; waited += 50) {
            if (bridge().link(ChromiumBridge::browser) == Link::Reading)
                return true;
            QTest::qWait(50);
        }
        return false;
    }
    // A scan that works again, as a sign that all is well after a fault.
    bool scanWorks()
    {
        const std::optional<Scan> scan = m_world->scan({u"nothing-open.test"_s}, blockedPage());
        return scan && scan->outcome == Scan::Outcome::Redirected && scan->count == 0;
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

    // Each test blocks domains of its own: the last test's scan may still
    // be in force.

    void hugeAndStrangeAddresses()
    {
        const QString huge = QString(1000 * 1000, u'a');
        struct Case {
            QString url;
            QString site; // empty: left alone
        };
        const QList<Case> cases{
            {page(u"allowed.test"_s, u"/#"_s + huge), {}},
            {page(u"huge.blocked.test"_s, u"/#"_s + huge), u"huge.blocked.test"_s},
            {u"http://blocked.test@allowed.test:%1/"_s.arg(m_world->pages().port()), {}},
            {page(u"allowed.test"_s, u"/blocked.test"_s), {}},
            {page(u"xn--bcher-kva.blocked.test"_s), u"xn--bcher-kva.blocked.test"_s},
            {u"http://[::1]:%1/"_s.arg(m_world->pages().port()), {}},
            {u"data:text/html,<title>blocked.test</title>blocked.test/"_s, {}},
        };
        QStringList urls;
        for (const Case &c : cases)
            urls << c.url;
        const QStringList tabs = open(urls);
        QCOMPARE(tabs.size(), cases.size());
        QTest::qWait(500); // every load under way
        const QHash<QString, QString> before = shownUrls();
        const std::optional<Scan> scan = m_world->scan({u"blocked.test"_s}, blockedPage());
        QVERIFY(scan);
        QCOMPARE(scan->outcome, Scan::Outcome::Redirected);
        QCOMPARE(scan->count, 2);
        for (qsizetype i = 0; i < cases.size(); ++i) {
            if (!cases.at(i).site.isEmpty())
                QVERIFY(m_world->waitForUrl(tabs.at(i), blockedPage() + cases.at(i).site));
        }
        const QHash<QString, QString> after = shownUrls();
        for (qsizetype i = 0; i < cases.size(); ++i) {
            if (cases.at(i).site.isEmpty())
                QCOMPARE(after.value(tabs.at(i)), before.value(tabs.at(i)));
        }
    }

    void hundredsOfTabs()
    {
        // One page opens them all: a DevTools request per tab would take a
        // minute.
        const QString opener = open({page(u"opener.test"_s)}).value(0);
        QVERIFY(!opener.isEmpty());
        // Opened in the background: the call itself returns at once.
        const QString script = u"setTimeout(() => { for (let i = 0; i < 200; ++i) window.open(i %% 20 === 0 ? "
                               "'http:' + '//t' + i + '.many.test:%1/' : 'about:blank#' + i, '_blank'); }, 0); true"_s;
        const QString opening = QString(script).replace(u"%%"_s, u"%"_s).arg(m_world->pages().port());
        QCOMPARE(chromium().evaluate(opener, opening, true), QJsonValue(true));
        QHash<QString, QString> before;
        QTRY_VERIFY_WITH_TIMEOUT((before = shownUrls()).size() >= 202, 30000);
        QTest::qWait(500);
        before = shownUrls();
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (it.key() != opener)
                m_opened << it.key();
        }
        const std::optional<Scan> scan = m_world->scan({u"many.test"_s}, blockedPage());
        QVERIFY(scan);
        QCOMPARE(scan->outcome, Scan::Outcome::Redirected);
        QCOMPARE(scan->count, 10);
        QStringList expected;
        for (int i = 0; i < 200; i += 20)
            expected << blockedPage() + u"t%1.many.test"_s.arg(i);
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            const QList<QString> now = shownUrls().values();
            return std::all_of(expected.begin(), expected.end(), [&](const QString &url) { return now.contains(url); });
        }(), 10000);
        const QHash<QString, QString> after = shownUrls();
        int sentAway = 0;
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (after.value(it.key()) != it.value()) {
                ++sentAway;
                QVERIFY2(it.value().contains(u".many.test"_s), qPrintable(it.value()));
            }
        }
        QCOMPARE(sentAway, 10);
        m_opened << opener;
    }

    void hostThatStopsAnsweringFailsTheScanInTime()
    {
        const QList<qint64> hosts = chromium().hosts();
        QCOMPARE(hosts.size(), 1);
        const QString tab = open({page(u"x.stopped.test"_s)}).value(0);
        QVERIFY(!tab.isEmpty());
        kill(pid_t(hosts.first()), SIGSTOP);
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
        ticker.start(50);
        const std::optional<Scan> scan = m_world->scan({u"stopped.test"_s}, blockedPage());
        kill(pid_t(hosts.first()), SIGCONT);
        QVERIFY(scan);
        QCOMPARE(scan->outcome, Scan::Outcome::Failed);
        QVERIFY2(ticks >= 20, qPrintable(QString::number(ticks))); // the loop ran through the 3 s wait
        // The late answer, once the host runs again, is no answer to a later
        // scan; that one is answered on its own.
        QVERIFY(m_world->waitForUrl(tab, blockedPage() + u"x.stopped.test"_s));
        QVERIFY(scanWorks());
    }

    void hostThatDiesInTheMiddleOfAScan()
    {
        const QList<qint64> hosts = chromium().hosts();
        QCOMPARE(hosts.size(), 1);
        std::optional<Scan> answer;
        m_world->bridge().scan(m_world->link(), {u"dies.test"_s}, blockedPage(), [&](Scan s) { answer = s; });
        kill(pid_t(hosts.first()), SIGKILL);
        QTRY_VERIFY_WITH_TIMEOUT(answer, 5000);
        QCOMPARE(answer->outcome, Scan::Outcome::Failed);
        // The extension starts a new host, which links again.
        QVERIFY(relinked());
        QVERIFY(chromium().hosts() != hosts);
        QVERIFY(scanWorks());
    }

    void appSocketGoesAwayAndComesBack()
    {
        const QList<qint64> hosts = chromium().hosts();
        m_world->stopApp();
        QTest::qWait(500);
        // The host outlives the app and keeps trying.
        QCOMPARE(chromium().hosts(), hosts);
        m_world->restartApp();
        QVERIFY(relinked());
        QCOMPARE(chromium().hosts(), hosts);
        QVERIFY(scanWorks());
    }
};

QTEST_GUILESS_MAIN(TestExtensionFaults)
#include "tst_extensionfaults.moc"
