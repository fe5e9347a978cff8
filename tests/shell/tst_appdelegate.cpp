#include "AppFixture.h"

#include "shell/QuitGuard.h"
#include "windows/SprintWindow.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>

using namespace Qt::StringLiterals;

// What the menu's commands change once the application has wired them.
class TestAppDelegate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void stoppingTodaysBlockTakesThePhraseThenUnblocks()
    {
        AppFixture f;
        f.launchBlocking(100);
        QVERIFY(f.app->status().blocking());
        QAction *stop = f.item(u"Stop Blocking Today\u2026"_s);
        QVERIFY(stop);
        stop->trigger();
        QVERIFY(f.app->phraseGate().isOpen());
        QVERIFY(f.app->status().blocking()); // nothing changes before the phrase

        f.typeThePhrase();
        QVERIFY(!f.app->config().isActiveToday());
        QVERIFY(!f.app->status().blocking());
        QVERIFY(f.item(u"Start Blocking Until 500 words"_s)); // the menu was rebuilt
        QVERIFY(!f.app->status().timerFire()); // nothing depends on the count any more
    }

    void sprintWindowLivesUntilStartedOrCancelled()
    {
        AppFixture f;
        f.app->config().update([](Config &c) { c.setupComplete = true; });
        f.app->launch();
        f.item(u"Start a Sprint\u2026"_s)->trigger();
        QPointer<SprintWindow> window = f.app->sprintWindow();
        QVERIFY(window && window->isVisible());
        // Centred; the window may grow by a line or so to fit its text once shown.
        QVERIFY((window->frameGeometry().center() - QGuiApplication::primaryScreen()->availableGeometry().center())
                    .manhattanLength()
                <= 4);

        // Closed with its close button and opened again: the same window,
        // where the user left it.
        window->move(20, 30);
        window->close();
        QVERIFY(!window->isVisible());
        f.item(u"Start a Sprint\u2026"_s)->trigger();
        QCOMPARE(f.app->sprintWindow(), window.data());
        QVERIFY(window->isVisible());
        QCOMPARE(window->pos(), QPoint(20, 30));

        // Starting a sprint ends the window and blocks.
        window->field()->setText(u"300"_s);
        QTest::keyClick(window, Qt::Key_Return);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!window);
        QVERIFY(!f.app->sprintWindow());
        QVERIFY(f.app->status().activeSprint());
        QVERIFY(f.app->status().blocking());

        // Stopping it takes the phrase.
        f.item(u"Stop Sprint\u2026"_s)->trigger();
        QVERIFY(f.app->status().activeSprint());
        f.typeThePhrase();
        QVERIFY(!f.app->status().activeSprint());
        QVERIFY(!f.app->status().blocking());

        // Cancelled: gone too, and the next open makes a fresh, centred one.
        f.item(u"Start a Sprint\u2026"_s)->trigger();
        window = f.app->sprintWindow();
        QVERIFY(window);
        QTest::keyClick(window, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!window);
        QVERIFY(!f.app->status().activeSprint());
    }

    void quittingWhileBlockingIsGuarded_data()
    {
        QTest::addColumn<bool>("sessionEnds"); // else the menu's quit item
        QTest::newRow("the menu: the phrase first") << false;
        // SIGTERM, or the power-off notice followed by the system's request.
        QTest::newRow("the session ends") << true;
    }
    void quittingWhileBlockingIsGuarded()
    {
        QFETCH(bool, sessionEnds);
        AppFixture f;
        f.launchBlocking(100);
        if (sessionEnds) {
            Q_EMIT f.platform.sessionEnd->sessionEnding();
            Q_EMIT f.platform.sessionEnd->terminateNow();
            QCOMPARE(f.quits, 1);
            QVERIFY(!f.app->phraseGate().isOpen());
            return;
        }
        f.item(u"Quit Inkfence\u2026"_s)->trigger();
        QCOMPARE(f.quits, 0);
        QVERIFY(f.app->phraseGate().isOpen());
        f.typeThePhrase();
        QCOMPARE(f.quits, 1);
    }
};

QTEST_MAIN(TestAppDelegate)
#include "tst_appdelegate.moc"
