/*
 * Builds the application delegate on test doubles and offers steps to drive it. The constructor
 * fills the platform, keeps plain pointers to the doubles a test wants to inspect, and only then
 * makes the delegate, without launching it. Tests adjust the configuration or platform, launch,
 * and move time by hand; time passes only through the manual clock and virtual scheduler, so
 * countdowns of many seconds finish at once. Members are declared so that the delegate goes first
 * on destruction.
 */
#pragma once

#include "../updates/FakeUpdater.h"
#include "FakeBrowserExtensions.h"
#include "FakeHttpClient.h"
#include "FakeLoginItems.h"
#include "FakeWindowSystem.h"
#include "FakeWorkspace.h"
#include "ManualClock.h"
#include "RecordingPanel.h"
#include "ServiceConfig.h"
#include "VirtualScheduler.h"
#include "phrase/PhraseGate.h"
#include "phrase/PhraseView.h"
#include "phrase/NoPasteTextEdit.h"
#include "platform/MemoryTokenStore.h"
#include "platform/Platform.h"
#include "shell/AppDelegate.h"
#include "shell/StatusMenu.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The whole application on doubles: a manual clock in New York, a virtual
// scheduler, a fake service, and a platform of stand-ins. `quits` counts
// the times the application really ended. Its build has no update feed
// unless the test gives one; the update service it then makes is a fake.
struct AppFixture {
    struct Online final : NetworkStatus {
        bool isOnline() const override { return true; }
    };

    // Captures `this` in the callbacks handed to the delegate, so the fixture must stay where it
    // was built.
    explicit AppFixture(BuildInfo build = {})
        : clock(QDateTime(QDate(2025, 1, 14), QTime(14, 0), QTimeZone("America/New_York")),
                QTimeZone("America/New_York"))
        , scheduler(clock)
    {
        platform.tokens = std::make_unique<MemoryTokenStore>();
        platform.systemEvents = std::make_unique<SystemEvents>();
        auto urlOpener = std::make_unique<RecordingUrlOpener>();
        // The plain pointer is taken before the move, which leaves the local unique_ptr null. The
        // same pattern repeats for the doubles below.
        urls = urlOpener.get();
        platform.urls = std::move(urlOpener);
        platform.sessionEnd = std::make_unique<SessionEnd>();
        platform.windowSystem = std::make_unique<FakeWindowSystem>();
        auto fakeWorkspace = std::make_unique<FakeWorkspace>();
        workspace = fakeWorkspace.get();
        platform.workspace = std::move(fakeWorkspace);
        // Takes the workspace double, so that one has to exist already.
        auto fakeExtensions = std::make_unique<FakeBrowserExtensions>(workspace);
        extensions = fakeExtensions.get();
        platform.browserExtensions = std::move(fakeExtensions);
        platform.networkStatus = std::make_unique<Online>();
        auto fakeLoginItems = std::make_unique<FakeLoginItems>();
        loginItems = fakeLoginItems.get();
        platform.loginItems = std::move(fakeLoginItems);
        platform.deviceName = [] { return QStringLiteral("Desk"); };
        app = std::make_unique<AppDelegate>(AppDelegate::Services{clock, scheduler, http, platform,
                                                                  FocusServer::production(),
                                                                  dir.filePath(QStringLiteral("config.json")),
                                                                  [this] { ++quits; }, std::move(build),
                                                                  dir.filePath(QStringLiteral("Inkfence.conf")),
                                                                  [this](UpdaterDelegate &delegate) {
                                                                      // Runs only when the application asks for an
                                                                      // updater; until then `updater` stays null, and a
                                                                      // test has to check that before using it.
                                                                      auto made = std::make_unique<FakeUpdater>(delegate);
                                                                      updater = made.get();
                                                                      return made;
                                                                  },
                                                                  [this] { ++updateNotices; }});
    }

    // The service's token prefix followed by 43 letters t: right in form, and the same in each
    // test.
    static QString token() { return QString::fromLatin1(ServiceConfig::tokenPrefix) + QString(43, QLatin1Char('t')); }

    // Delivers events already posted, without running an event loop. It does not wait for real
    // timers or file changes; tests that need those use the QTRY macros.
    void pump() { QCoreApplication::sendPostedEvents(); }
    // Runs the scheduled work first, then delivers the events that work posted, so a test sees the
    // effects of both when this returns.
    void advance(qint64 msecs)
    {
        scheduler.advance(msecs);
        pump();
    }

    // Set up, Always on, signed in, launched, and the first check answered.
    void launchBlocking(Count words)
    {
        // The token and the configuration have to be in place before launch, since launch acts on
        // them. The answer comes last and is filed under the manual clock's day, not the real one.
        platform.tokens->save(token(), FocusServer::production());
        app->config().update([](Config &c) {
            c.setupComplete = true;
            c.blocking.alwaysOn = true;
        });
        app->launch();
        pump();
        http.answerWords(clock.todayKey(), words);
    }

    // The menu item with this text, as the menu stands now.
    QAction *item(const QString &text) const
    {
        for (QAction *action : app->menu().menu()->actions()) {
            if (action->text() == text)
                return action;
        }
        // Null when no text matches exactly, so callers can also use it to check that an item is
        // absent.
        return nullptr;
    }

    // Types the phrase window's sentence by hand and confirms it.
    void typeThePhrase()
    {
        // Null when the gate has no window open. A failing QVERIFY returns from this helper only;
        // the calling test carries on, already marked as failed.
        auto *view = qobject_cast<PhraseView *>(app->phraseGate().window());
        QVERIFY(view);
        QTest::keyClicks(view->input(), view->phrase());
        QVERIFY(view->confirmButton()->isEnabled());
        view->confirmButton()->click();
        pump();
    }

    // Declaration order matters from here on: the scheduler is built from the clock, and the
    // delegate, declared last, is destroyed first, while the clock, platform and folder it was
    // given still exist.
    QTemporaryDir dir;
    ManualClock clock;
    VirtualScheduler scheduler;
    FakeHttpClient http;
    Platform platform;
    // Not owned: these point into objects held by the platform, and turn stale if a test replaces
    // the double behind them.
    RecordingUrlOpener *urls = nullptr;
    FakeWorkspace *workspace = nullptr;
    FakeBrowserExtensions *extensions = nullptr;
    FakeLoginItems *loginItems = nullptr;
    int quits = 0;
    FakeUpdater *updater = nullptr;
    int updateNotices = 0;
    std::unique_ptr<AppDelegate> app;
};
