#include "AppFixture.h"

#include "ModalDriver.h"
#include "enforcement/AppBlocker.h"
#include "shell/UrlRouting.h"
#include "windows/AppChooser.h"
#include "windows/NoBrowserNote.h"
#include "windows/SettingsView.h"
#include "windows/SetupView.h"
#include "kit/Buttons.h"
#include "kit/EditField.h"
#include "kit/Note.h"

#include <QApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>

using namespace Qt::StringLiterals;

namespace {

// Adds the horizontal and vertical distance between the two centres. An offset of (2, 2) gives 4
// and passes, (3, 2) gives 5 and fails.
bool centred(const QWidget *window)
{
    const QPoint off = window->frameGeometry().center() - QGuiApplication::primaryScreen()->availableGeometry().center();
    // Placed before the window system adds its frame, which may differ by its border.
    return off.manhattanLength() <= 4;
}

// Runs what is already queued, without waiting for anything new to arrive.
void settle()
{
    QCoreApplication::sendPostedEvents();
    // A plain sendPostedEvents() leaves out deleteLater() requests made at this loop level, so
    // they are asked for by type. Without this call a QPointer to a window that is on its way out
    // would still be set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Marks setup as complete in the stored configuration. Call it before launch(): a launch without
// it opens the assistant.
void setUp(AppFixture &f)
{
    f.app->config().update([](Config &c) { c.setupComplete = true; });
}

} // namespace

// How the application opens the setup assistant and the settings window,
// keeps them, and routes the settings link.
class TestAppDelegateWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aFreshStartOpensTheAssistant()
    {
        AppFixture f;
        f.app->launch();
        // Turns null when the window is deleted, which the checks after finish() rely on.
        QPointer<SetupView> setup = f.app->setupWindow();
        QVERIFY(setup);
        QVERIFY(QTest::qWaitForWindowActive(setup));
        QCOMPARE(setup->windowTitle(), u"Set Up Inkfence"_s);
        QVERIFY(centred(setup));
        QVERIFY(!setup->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!setup->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QCOMPARE(setup->minimumSize(), setup->maximumSize()); // fixed size
        QVERIFY(!f.app->settingsWindow());

        // Both menu items work before setup is done.
        QAction *again = f.item(u"Set Up Inkfence\u2026"_s);
        QVERIFY(again && again->isEnabled());
        QVERIFY(f.item(u"Settings\u2026"_s)->isEnabled());

        // Closed half-way and opened again: the same assistant, on its step.
        QTest::mouseClick(setup->skipButton(), Qt::LeftButton);
        settle();
        QCOMPARE(setup->step(), 1);
        // Well away from the centre, so that a reopened window placed afresh would show up in the
        // position check below.
        setup->move(40, 50);
        setup->close();
        QVERIFY(!setup->isVisible());
        // Closing is not finishing: the stored state must still say that setup is open, or the
        // next start would skip the assistant.
        QVERIFY(!f.app->config().config().setupComplete);
        f.item(u"Set Up Inkfence\u2026"_s)->trigger();
        QCOMPARE(f.app->setupWindow(), setup.data());
        QVERIFY(setup->isVisible());
        QCOMPARE(setup->step(), 1);
        QCOMPARE(setup->pos(), QPoint(40, 50));

        // Finishing ends the window and makes the platform start Inkfence
        // at login; the menu follows the new state.
        QVERIFY(!f.loginItems->enabled);
        setup->finish(false);
        // The deletion has to be carried out before the two null checks below can hold.
        settle();
        QVERIFY(!setup);
        QVERIFY(!f.app->setupWindow());
        QVERIFY(f.app->config().config().setupComplete);
        QVERIFY(f.loginItems->enabled);
        // The item is looked up again by its label, not through the earlier action pointer: the
        // menu may have been rebuilt, and a label that is gone gives null.
        QVERIFY(!f.item(u"Set Up Inkfence\u2026"_s));
        QVERIFY(f.item(u"Start Blocking Until 500 words"_s));

        // A later open builds a fresh assistant from the first step.
        f.app->openSetup();
        QVERIFY(f.app->setupWindow());
        // The finished assistant had been on step 1, so 0 shows that its progress was not carried
        // over.
        QCOMPARE(f.app->setupWindow()->step(), 0);
    }

    void aSetUpStartOpensNoWindow()
    {
        AppFixture f;
        setUp(f);
        f.app->launch();
        QVERIFY(!f.app->setupWindow());
        QVERIFY(!f.app->settingsWindow());
        QVERIFY(!f.app->sprintWindow());
    }

    // Started again (the app menu, a second `inkfence`): without a tray the
    // way back, so it shows the window of where setup stands, also after
    // the user closed or minimised it, and only that one.
    void activationShowsSettingsOrTheAssistant_data()
    {
        QTest::addColumn<bool>("setUpDone");
        QTest::addColumn<QString>("before"); // what became of that window before
        QTest::newRow("set up, no window yet") << true << u"none"_s;
        QTest::newRow("set up, settings closed") << true << u"closed"_s;
        QTest::newRow("set up, settings minimised") << true << u"minimised"_s;
        QTest::newRow("not set up, assistant closed") << false << u"closed"_s;
        QTest::newRow("not set up, assistant minimised") << false << u"minimised"_s;
    }
    void activationShowsSettingsOrTheAssistant()
    {
        QFETCH(bool, setUpDone);
        QFETCH(QString, before);
        AppFixture f;
        if (setUpDone)
            setUp(f);
        f.app->launch();
        // Asks the delegate anew at each call, so the same lambda gives the window before the
        // activation and the one after it.
        const auto window = [&]() -> QWidget * {
            if (setUpDone)
                return f.app->settingsWindow();
            return f.app->setupWindow();
        };
        if (before != u"none"_s) {
            // Only settings need opening here. Without setup done, launch() has already shown the
            // assistant.
            if (setUpDone)
                f.app->openSettings();
            QVERIFY(QTest::qWaitForWindowExposed(window()));
            if (before == u"closed"_s)
                window()->close();
            else
                window()->showMinimized();
            // Qt still counts a minimised window as visible, so either state has to be accepted.
            QVERIFY(!window()->isVisible() || window()->isMinimized());
        }
        // Null in the "no window yet" row, where the comparison with the window shown later is
        // skipped.
        QPointer<QWidget> first = window();

        f.app->activate();
        QWidget *shown = window();
        QVERIFY(shown);
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        QVERIFY(!shown->isMinimized());
        QCOMPARE(shown->windowTitle(), setUpDone ? u"Inkfence Settings"_s : u"Set Up Inkfence"_s);
        if (first)
            QCOMPARE(shown, first.data());
        // The other window must not exist at all, not merely be hidden.
        QVERIFY(setUpDone ? !f.app->setupWindow() : !f.app->settingsWindow());
    }

    // The menu has no room to say that no browser opened the sign-in page:
    // an alert does, with the address to select; one at a time. A browser
    // that opens it shows nothing of Inkfence's.
    void signInFromTheMenuWithoutABrowser_data()
    {
        QTest::addColumn<bool>("starts");
        QTest::addColumn<bool>("opened");
        QTest::newRow("no program to start") << false << false;
        QTest::newRow("the program gave up") << true << false;
        QTest::newRow("a browser opened it") << true << true;
    }
    void signInFromTheMenuWithoutABrowser()
    {
        QFETCH(bool, starts);
        QFETCH(bool, opened);
        AppFixture f;
        setUp(f);
        f.app->launch();
        // Collects the message boxes on screen. One that was dismissed but not yet deleted is
        // still a top-level widget, hence the visibility check.
        const auto alerts = [] {
            QList<QMessageBox *> shown;
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
                    shown << box;
            }
            return shown;
        };
        f.urls->starts = starts;
        // Asks twice so that a second failure meets the alert of the first: two addresses go out,
        // yet one alert may be showing.
        for (int time = 0; time < 2; ++time) {
            f.item(u"Sign in to Quillstreak\u2026"_s)->trigger();
            // Only a program that started can report later how it went, so the stored callback is
            // run just for those rows.
            if (starts)
                f.urls->settle.last()(opened);
            settle();
        }
        QCOMPARE(f.urls->opened.size(), 2);
        QVERIFY(!f.app->settingsWindow());
        QCOMPARE(alerts().size(), opened ? 0 : 1);
        if (opened)
            return;
        QMessageBox *alert = alerts().first();
        QCOMPARE(alert->text(), NoBrowserNote::text());
        // Compared with the latest address, so an alert left from the first attempt must not go on
        // showing an outdated one.
        QCOMPARE(alert->informativeText(), f.urls->opened.last().toString(QUrl::FullyEncoded));
        QVERIFY(alert->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
        alert->button(QMessageBox::Ok)->click();
        settle();
        QCOMPARE(alerts().size(), 0);
    }

    void settingsLinks_data()
    {
        // QUrl lowercases scheme and host while parsing, so the rows in capitals match. In
        // "quillstreak-focus:settings" the word is a path and the host is empty, which is why that
        // row does not open anything.
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opens");
        QTest::newRow("the link") << u"quillstreak-focus://settings"_s << true;
        QTest::newRow("in capitals") << u"QUILLSTREAK-FOCUS://SETTINGS"_s << true;
        QTest::newRow("mixed, with a path and query") << u"Quillstreak-Focus://Settings/apps?x=1"_s << true;
        QTest::newRow("the sign-in callback") << u"quillstreak-focus://auth?token=abc"_s << false;
        QTest::newRow("no host") << u"quillstreak-focus:settings"_s << false;
        QTest::newRow("no scheme") << u"settings"_s << false;
        QTest::newRow("another scheme") << u"https://settings"_s << false;
        QTest::newRow("the development scheme") << u"quillstreak-focus-dev://settings"_s << false;
        QTest::newRow("empty") << QString() << false;
    }
    void settingsLinks()
    {
        QFETCH(QString, url);
        QFETCH(bool, opens);
        // Checks the rule by itself first, then the same address through the delegate, so a
        // failure shows which of the two is wrong.
        QCOMPARE(UrlRouting::isSettingsLink(QUrl(url)), opens);
        AppFixture f;
        setUp(f);
        f.app->launch();
        f.app->openUrls({url});
        QCOMPARE(f.app->settingsWindow() != nullptr, opens);
        if (opens) {
            QVERIFY(QTest::qWaitForWindowActive(f.app->settingsWindow()));
            QCOMPARE(f.app->settingsWindow()->windowTitle(), u"Inkfence Settings"_s);
        }
    }

    void theSettingsLinkComesBeforeTheSignIn()
    {
        AppFixture f;
        setUp(f);
        f.app->launch();
        QVERIFY(!f.app->status().isSignedIn());
        f.app->status().beginSignIn();
        // The callback stands first in the list passed to openUrls(), so settings coming first can
        // only be the delegate's doing, not the order of the addresses.
        const QString callback = u"quillstreak-focus://auth?token="_s + AppFixture::token();
        QStringList order;
        // Notes at each status change whether the settings window exists by then. The final state
        // alone could not tell which of the two came first.
        QObject::connect(&f.app->status(), &WordStatus::changed, f.app.get(), [&] {
            order << (f.app->settingsWindow() ? u"signed in after settings"_s : u"signed in first"_s);
        });
        f.app->openUrls({callback, u"quillstreak-focus://settings"_s});
        QVERIFY(f.app->settingsWindow());
        QVERIFY(f.app->status().isSignedIn()); // every address also goes to the sign-in pass
        // value(0) gives an empty string if no change was signalled, so the test fails there
        // instead of reading past the end.
        QCOMPARE(order.value(0), u"signed in after settings"_s);
    }

    void theSameSettingsWindowKeepsItsState()
    {
        AppFixture f;
        setUp(f);
        // Stored before the launch, so that the application finds the token when it starts.
        f.platform.tokens->save(AppFixture::token(), FocusServer::production());
        f.app->launch();
        f.pump();
        f.http.answerWords(f.clock.todayKey(), 10);
        f.item(u"Settings\u2026"_s)->trigger();
        QPointer<SettingsView> settings = f.app->settingsWindow();
        QVERIFY(settings);
        QVERIFY(QTest::qWaitForWindowActive(settings));
        QVERIFY(centred(settings));
        // The forced check of the first showing goes out once the schedule allows.
        const qsizetype first = f.http.sent.size();
        f.advance(10 * 60 * 1000);
        QCOMPARE(f.http.sent.size(), first + 1);
        // Answers the first check, so that it is not still open when the window is shown again.
        f.http.answerWords(f.clock.todayKey(), 20);
        f.advance(10 * 60 * 1000);
        // The baseline for the reopening: the count must be exactly one higher after the window is
        // shown again.
        const qsizetype asked = f.http.sent.size();

        // A refused site stays typed, with its refusal, across a close.
        settings->domainField()->setFocus(Qt::MouseFocusReason);
        // "news" has no dot, so it is refused as a site and the field keeps the text.
        QTest::keyClicks(settings->domainField(), u"news"_s);
        QTest::keyClick(settings->domainField(), Qt::Key_Return);
        settings->move(30, 40);
        settings->close();
        f.app->openUrls({u"quillstreak-focus://settings"_s});
        QCOMPARE(f.app->settingsWindow(), settings.data());
        QVERIFY(settings->isVisible());
        QCOMPARE(settings->pos(), QPoint(30, 40));
        QCOMPARE(settings->domainField()->text(), u"news"_s);
        QVERIFY(settings->notes(u"Blocked websites"_s).contains(u"Enter a full site, like example.com."_s));
        // Shown again: fresh counts are asked for, forced.
        f.pump();
        QCOMPARE(f.http.sent.size(), asked + 1);

        // Opening it while it shows only brings it to the front.
        f.item(u"Settings\u2026"_s)->trigger();
        QCOMPARE(f.app->settingsWindow(), settings.data());
        QCOMPARE(QApplication::topLevelWidgets().count(settings.data()), 1);
    }

    void addingAnAppInSettingsDealsWithItAtOnce()
    {
        AppFixture f;
        const RunningApp slack{u"com.tinyspeck.slackmacgap"_s, u"Slack"_s, 4100, 700};
        f.workspace->installed = {{slack.id, slack.name, u"slack"_s, u"slack"_s}};
        f.launchBlocking(0);
        f.workspace->running = {slack};
        f.app->openSettings();
        // The chooser is modal, so the click on "Add app" returns only after it has closed. What
        // to do in it must therefore be queued before that click.
        ModalDriver driver;
        driver.then([&slack](QWidget *dialog) {
            auto *chooser = qobject_cast<AppChooser *>(dialog);
            // A failed QVERIFY returns from this lambda only, though it still marks the test as
            // failed.
            QVERIFY(chooser);
            QListWidget *list = chooser->list();
            // An item view takes its mouse events on the viewport, and visualItemRect() is in the
            // viewport's coordinates.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(chooser->item(slack.id)).center());
            QTest::mouseClick(chooser->addButton(), Qt::LeftButton);
        });
        KitButton *add = nullptr;
        // The button has no accessor used here, so it is found by its label. A changed label
        // leaves add null and stops the test below.
        for (KitButton *b : f.app->settingsWindow()->findChildren<KitButton *>()) {
            if (b->text() == u"Add app"_s)
                add = b;
        }
        QVERIFY(add);
        QTest::mouseClick(add, Qt::LeftButton);
        // Zero shows that the queued step was used, so a dialog did open.
        QCOMPARE(driver.pending(), 0);
        QVERIFY(f.app->config().config().blockedApps.contains(slack.id));
        QVERIFY(f.app->blocker().isPending(slack)); // warned now, not at its next start
    }
};

// Builds a QApplication, which the widgets in these tests need.
QTEST_MAIN(TestAppDelegateWindows)
#include "tst_appdelegate_windows.moc"
