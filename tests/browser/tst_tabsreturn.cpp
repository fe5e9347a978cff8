// The app's browser watcher on a real Chromium, in the blocker fixture's
// world: three tabs sent away while blocking, one closed, the goal met: the
// two left go back where they were, and nothing comes back before.

#include "ChromiumWatcher.h"

#include <QUrl>

using namespace Qt::StringLiterals;

class TestTabsReturn : public QObject {
    Q_OBJECT

    OnlineNetwork m_network;
    std::unique_ptr<ChromiumWatcher> m_w;

private Q_SLOTS:
    void initTestCase()
    {
        m_w = std::make_unique<ChromiumWatcher>(m_network);
        QVERIFY2(m_w->start(), qPrintable(m_w->world.errorString()));
    }
    void cleanupTestCase() { m_w.reset(); }

    void theTabsSentAwayComeBackOnceTheGoalIsMet()
    {
        m_w->blockSites({u"blocked.test"_s});
        QStringList addresses, tabs;
        for (const QString &host : {u"one.blocked.test"_s, u"two.blocked.test"_s, u"three.blocked.test"_s}) {
            addresses << m_w->world.pages().url(host, u"/page?n=1"_s);
            tabs << m_w->open(addresses.last());
            QVERIFY(!tabs.last().isEmpty());
        }
        QVERIFY(m_w->tickAndWait());
        for (int i = 0; i < 3; ++i)
            QTRY_VERIFY_WITH_TIMEOUT(m_w->urlOf(tabs[i]).endsWith(u"site="_s + QUrl(addresses[i]).host()), 10000);
        m_w->world.chromium().close(tabs[1]);
        // Still blocking: nothing comes back.
        QVERIFY(m_w->tickAndWait());
        QTest::qWait(500);
        QVERIFY(m_w->urlOf(tabs[0]).endsWith(u"site=one.blocked.test"_s));

        // The goal met: the next tick tells the extension.
        m_w->b.f.clock.advance(20'000); // past the shortest time between two checks
        m_w->b.f.status->requestCheck(true);
        m_w->b.f.pump();
        m_w->b.f.http.answerWords(m_w->b.f.today(), 500);
        m_w->b.f.pump();
        QVERIFY(!m_w->b.f.status->blocking());
        QVERIFY(m_w->tickAndWait());
        QTRY_COMPARE_WITH_TIMEOUT(m_w->urlOf(tabs[0]), addresses[0], 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m_w->urlOf(tabs[2]), addresses[2], 10000);
        QVERIFY(!m_w->world.chromium().tab(tabs[1]));
    }
};

QTEST_GUILESS_MAIN(TestTabsReturn)
#include "tst_tabsreturn.moc"
