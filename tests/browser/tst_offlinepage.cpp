// The watcher in a network namespace of its own, with the real network
// monitor and a real Chromium: without a default route the blocked tabs go
// to the extension's own copy of the blocked page, which shows the day's
// figures as text; with one, to the service's page.

#include "ChromiumWatcher.h"

#include "platform/linux/NetlinkNetworkStatus.h"
#include "platform/linux/browser/BridgePaths.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include <sched.h>

#include <cerrno>

using namespace Qt::StringLiterals;

namespace {

bool ip(const QString &commandLine)
{
    QProcess process;
    process.start(u"ip"_s, commandLine.split(u' ', Qt::SkipEmptyParts));
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

class TestOfflinePage : public QObject {
    Q_OBJECT

    // The monitor, Chromium and the page server all start inside the
    // namespace, so they are made only once this thread is in it.
    std::unique_ptr<NetlinkNetworkStatus> m_network;
    std::unique_ptr<ChromiumWatcher> m_w;

private Q_SLOTS:
    void initTestCase()
    {
        if (::unshare(CLONE_NEWNET) != 0) {
            if (errno == EPERM)
                QSKIP("Creating a network namespace needs root or CAP_SYS_ADMIN.");
            QFAIL("unshare(CLONE_NEWNET) failed");
        }
        QVERIFY2(ip(u"link set lo up"_s), "needs ip from iproute2");
        m_network = std::make_unique<NetlinkNetworkStatus>();
        m_w = std::make_unique<ChromiumWatcher>(*m_network);
        QVERIFY2(m_w->start(), qPrintable(m_w->world.errorString()));
    }
    void cleanupTestCase()
    {
        m_w.reset();
        m_network.reset();
    }

    void blockedTabsGoWhereTheNetworkAllows_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("page");
        const QString local = u"chrome-extension://"_s + QLatin1StringView(BridgePaths::extensionId) + u"/blocked.html"_s;
        // Each row blocks a site of its own: the last row's scan may still
        // be in force.
        QTest::newRow("no default route") << u"del default"_s << false << local;
        QTest::newRow("a default route") << u"replace default dev lo"_s << true
                                         << u"https://studio.quillstreak.com/blocked.html"_s;
    }
    void blockedTabsGoWhereTheNetworkAllows()
    {
        QFETCH(QString, route);
        QFETCH(bool, online);
        QFETCH(QString, page);
        ip(u"route "_s + route); // may fail: there is no default route to delete yet
        QTRY_COMPARE_WITH_TIMEOUT(m_network->isOnline(), online, 5000);

        const QString site = (online ? u"online"_s : u"offline"_s) + u".blocked.test"_s;
        const QString other = (online ? u"online"_s : u"offline"_s) + u".allowed.test"_s;
        const QString blockedTab = m_w->open(m_w->world.pages().url(site));
        const QString otherTab = m_w->open(m_w->world.pages().url(other));
        QVERIFY(!blockedTab.isEmpty() && !otherTab.isEmpty());
        m_w->blockSites({site});
        QVERIFY(m_w->tickAndWait());
        const QString expected = page + u"?words=120&goal=500&site="_s + site;
        QTRY_COMPARE_WITH_TIMEOUT(m_w->urlOf(blockedTab), expected, 5000);
        QCOMPARE(m_w->urlOf(otherTab), m_w->world.pages().url(other));
        if (online)
            return; // the service's page cannot load here

        const QString read = uR"(document.readyState !== "complete" ? null : JSON.stringify([
            document.getElementById("title").textContent, document.getElementById("progress").textContent,
            document.querySelectorAll("h1 *, p *").length, document.images[0].naturalWidth]))"_s;
        std::optional<QJsonValue> value;
        QTRY_VERIFY_WITH_TIMEOUT((value = m_w->world.chromium().evaluate(blockedTab, read)) && value->isString(), 5000);
        const QJsonArray shown = QJsonDocument::fromJson(value->toString().toUtf8()).array();
        QCOMPARE(shown.at(0).toString(), site + u" is blocked"_s);
        QCOMPARE(shown.at(1).toString(), u"Today: 120 of 500 words."_s);
        QCOMPARE(shown.at(2).toInt(), 0); // text only: no element came from the query
        QCOMPARE(shown.at(3).toInt(), 128); // the logo, from the extension's own files
    }
};

QTEST_GUILESS_MAIN(TestOfflinePage)
#include "tst_offlinepage.moc"
