// The app's browser watcher ticking while blocking, as a real Chromium with
// the extension starts: the moment before the extension links must not read
// as a browser without it.

#include "ChromiumWatcher.h"

#include <QElapsedTimer>
#include <QTimer>

using namespace Qt::StringLiterals;

class TestBrowserStart : public QObject {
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

    void chromiumStartedWhileBlockingIsNotShownHowToAddTheExtension()
    {
        m_w->blockSites({u"starting.test"_s});
        // Ticks come far more often than the app's, so that some surely fall
        // in the moment before the extension links; the fixture's clock keeps
        // pace with them.
        constexpr int tickMsecs = 100;
        int unlinkedTicks = 0;
        QTimer ticks;
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            m_w->b.f.clock.advance(tickMsecs);
            if (m_w->world.bridge().link(ChromiumBridge::browser) == BrowserExtensions::Link::None)
                ++unlinkedTicks;
            m_w->follow();
            m_w->watcher->tick();
        });
        ticks.start(tickMsecs);
        QElapsedTimer linking;
        qint64 firstLink = -1;
        QObject::connect(&m_w->world.bridge(), &BrowserExtensions::linkChanged, &ticks, [&] {
            if (firstLink < 0 && m_w->world.bridge().link(ChromiumBridge::browser) != BrowserExtensions::Link::None)
                firstLink = linking.elapsed();
        });
        linking.start();
        // Chromium ends, then starts on a new profile; its extension links
        // kept out of incognito windows, then is let in and links again.
        QVERIFY2(m_w->world.restartChromium(true, true), qPrintable(m_w->world.errorString()));
        qInfo("Chromium restarted: its extension first linked after %lld ms, with incognito access after %lld ms; "
              "%d ticks came while it was not linked",
              firstLink, linking.elapsed(), unlinkedTicks);
        QTest::qWait(2 * BrowserWatcher::tickMsecs);
        ticks.stop();
        QVERIFY2(unlinkedTicks > 0, "no tick came while the extension was not linked");
        QVERIFY(!m_w->access->wasAsked(m_w->b.workspace.running.first()));
        QVERIFY(m_w->b.workspace.opened.isEmpty());
        QVERIFY(m_w->b.blocker->permissionBlocked().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestBrowserStart)
#include "tst_browserstart.moc"
