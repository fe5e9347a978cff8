/*
 * Drives the setup assistant with simulated clicks and key presses, and checks what its six steps
 * show and what finishing stores. SetupFixture owns the view; its helpers press controls and then
 * deliver pending events, so the next lookup by title meets the step's current rows and buttons. A
 * test that needs other stored settings or installed apps changes them before open(), then walks
 * forward with goTo() and reads the choices from the view's model. Those choices reach the
 * configuration when a button on the last step is pressed, and tests compare it in memory and,
 * through reread(), on disk.
 */
#include "NoBrowserCheck.h"
#include "Typing.h"
#include "WindowFixture.h"
#include "windows/AppChooser.h"
#include "windows/BrowserAccessList.h"
#include "windows/SetupView.h"
#include "kit/Buttons.h"
#include "kit/EditField.h"
#include "kit/SectionCard.h"
#include "kit/Switch.h"
#include "kit/SymbolLabel.h"
#include "kit/ToggleRow.h"

#include "BlockRules.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QSignalSpy>

using namespace Qt::StringLiterals;

namespace {

// Application ids in the form blockedApps stores them. Rows are looked up by the title they show,
// so a test flips "Slack" and then expects this id in the configuration.
const QString slack = u"com.tinyspeck.slackmacgap"_s;
const QString discord = u"com.hnc.Discord"_s;
const QString kcalc = u"org.kde.kcalc"_s;
const QString chromium = u"org.chromium.Chromium"_s;
const QString firefox = u"org.mozilla.firefox"_s;

// The assistant in a window of its own, shown as openSetup shows it.
struct SetupFixture : WindowFixture {
    // The view is built here but shown by open(). Between the two a test can still change the
    // configuration or the list of installed apps, and the opened view reflects it.
    SetupFixture()
    {
        view = std::make_unique<SetupView>(services());
        // The view is also the context object, so the connection ends with it and the lambda can't
        // run on a fixture whose view is gone.
        QObject::connect(view.get(), &SetupView::finished, view.get(), [this] { ++finishes; });
    }
    void open() { present(*view); }

    QString title() const { return view->card()->title(); }
    std::optional<QString> subtitle() const { return view->card()->subtitle(); }

    // Brings the window up to date without running an event loop. Ordinary posted events go first,
    // because handling them can itself hand widgets to deleteLater().
    void settle()
    {
        QCoreApplication::sendPostedEvents();
        // The call above holds back deferred deletions posted at the same loop level, so they are
        // asked for by type. Without this, a replaced widget could still turn up in
        // findChildren().
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A failed QVERIFY returns from this helper only: the test is marked as failed, but its caller
    // goes on. Visibility is checked and being enabled is not, so a click on a disabled button is
    // allowed and simply has no effect.
    void click(QAbstractButton *button)
    {
        QVERIFY(button);
        QVERIFY(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }
    void press(const QString &cardButton) { click(view->button(cardButton)); }
    // Changes the state rather than setting it: two flips of the same row leave it as it was.
    // Callers have to know whether the row starts on or off.
    void flip(const QString &rowTitle)
    {
        // Settles before the lookup, since text typed just before may still have events waiting
        // that change the rows.
        settle();
        ToggleRow *row = view->row(rowTitle);
        QVERIFY2(row, qPrintable(rowTitle));
        click(row->toggle());
    }
    // A missing row reads as off. A check that this is true therefore also proves that the row
    // exists, while a check that it is false would not.
    bool isOn(const QString &rowTitle) const
    {
        ToggleRow *row = view->row(rowTitle);
        return row && row->isOn();
    }
    // Replaces a field's text by typing, as a person selects all and types.
    void retype(QLineEdit *field, const QString &text)
    {
        // Keys go through the field's own editing, so textEdited is emitted as well as
        // textChanged; setText() would emit only the latter. An empty text leaves the field
        // cleared by the Backspace.
        QVERIFY(field);
        field->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Backspace);
        type(field, text);
    }
    // Walks forward only: with the step already reached or passed it does nothing. The first step
    // is left by Skip when signed out and by Continue when signed in, so the visible one is
    // chosen.
    void goTo(int step)
    {
        while (view->step() < step) {
            const int was = view->step();
            click(view->step() == 0 && view->skipButton()->isVisible() ? view->skipButton()
                                                                       : view->continueButton());
            // Each click must turn exactly one step. If a step refuses to turn, as with invalid
            // goals, this check leaves the loop, which would otherwise click the same button
            // forever.
            QCOMPARE(view->step(), was + 1);
        }
    }

    std::unique_ptr<SetupView> view;
    int finishes = 0;
};

// Parses the file afresh, so a test sees what was really written and not the copy in memory. A
// file that can't be opened, or that fromJson() gives no value for, comes back as a default
// Config.
Config reread(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return Config::fromJson(file.readAll()).value_or(Config{});
}

} // namespace

class TestSetupView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls this before each test function and each of its data rows, so they start from
    // the same appearance whatever ran before.
    void init() { Theme::setAppearance(Appearance::Light); }

    // Each step is checked on arrival, left by Back, reached again and only then passed. This
    // shows that going back neither skips a step nor loses the way forward.
    void sixStepsWithBackContinueAndSkip()
    {
        SetupFixture s;
        s.open();
        QCOMPARE(s.view->windowTitle(), u"Set Up Inkfence"_s);
        QCOMPARE(s.view->size(), QSize(600, 640));

        const QStringList titles{u"Welcome to Inkfence"_s, u"Your daily minimum"_s, u"Apps to block"_s,
                                 u"Websites to block"_s,   u"Let Inkfence see your tabs"_s, u"Ready"_s};
        QCOMPARE(s.view->stepCounterText(), u"Step 1 of 6"_s);
        QCOMPARE(s.title(), titles[0]);
        QVERIFY(!s.view->backButton()->isVisible());
        QVERIFY(s.view->skipButton()->isVisible());
        QVERIFY(!s.view->continueButton()->isVisible());
        WindowFixture::keepScreenshots(*s.view, u"setup-step-1"_s);

        // Signed out, Return does nothing on the first step: Skip is no default.
        QTest::keyClick(s.view.get(), Qt::Key_Return);
        QCOMPARE(s.view->step(), 0);

        s.click(s.view->skipButton());
        for (int step = 1; step < 6; ++step) {
            QCOMPARE(s.view->step(), step);
            QCOMPARE(s.view->stepCounterText(), u"Step %1 of 6"_s.arg(step + 1));
            QCOMPARE(s.title(), titles[step]);
            QVERIFY(s.view->backButton()->isVisible());
            QVERIFY(!s.view->skipButton()->isVisible());
            // The last step has no Continue: it ends with the two finishing buttons on its card
            // instead.
            QCOMPARE(s.view->continueButton()->isVisible(), step < 5);
            WindowFixture::keepScreenshots(*s.view, u"setup-step-%1"_s.arg(step + 1));
            // Back and forth again: Back goes one step, nothing more.
            s.click(s.view->backButton());
            QCOMPARE(s.view->step(), step - 1);
            QCOMPARE(s.title(), titles[step - 1]);
            // For step 1, Back landed on the first step, still signed out, so goTo() has to press
            // Skip once more. For steps 2 to 5 it presses Continue.
            s.goTo(step);
            if (step < 5)
                s.click(s.view->continueButton());
        }
        // The loop leaves the view on the last step without pressing a finishing button, so
        // visiting all the steps must not count as finishing.
        QCOMPARE(s.view->step(), 5);
        QCOMPARE(s.finishes, 0);
        QVERIFY(!s.f.config.config().setupComplete); // nothing is saved before the end
    }

    // The first step has to change in place when the sign-in arrives: the button gives way to a
    // label, and Skip to Continue, without leaving the step and returning.
    void signingInTurnsTheFirstStep()
    {
        SetupFixture s;
        s.open();
        s.press(u"Sign in to Quillstreak"_s);
        // The fixture keeps the requested addresses in a list, so the test can look at the sign-in
        // page asked for.
        QCOMPARE(s.f.urls.opened.size(), 1);
        QVERIFY(s.f.urls.opened.first().toString().contains(u"focus-auth"_s));
        QVERIFY(s.view->notes().first().startsWith(u"Your browser opens; press Connect there."_s));

        s.f.signInWithCounts(0, 0); // the callback came back
        s.settle();
        const auto connected = s.view->card()->findChildren<SymbolLabel *>();
        QCOMPARE(connected.size(), 1);
        QCOMPARE(connected.first()->text(), u"Connected to Quillstreak"_s);
        QVERIFY(!s.view->button(u"Sign in to Quillstreak"_s));
        QVERIFY(!s.view->skipButton()->isVisible());
        QVERIFY(s.view->continueButton()->isVisible());
        // The same key did nothing on this step while signed out, because Skip is not a default
        // button.
        QTest::keyClick(s.view.get(), Qt::Key_Return); // Continue is the default button
        QCOMPARE(s.view->step(), 1);
    }

    // No browser opened the sign-in page, at once or a moment later: the
    // step says so under the button, with the address to copy; the next
    // Sign In takes it away.
    void noBrowserShowsTheAddress_data()
    {
        QTest::addColumn<bool>("starts");
        QTest::newRow("no program to start") << false;
        QTest::newRow("the program gave up") << true;
    }
    // The two rows are the two moments of failure. With starts false the refusal is known during
    // the press; with starts true the press seems to work and the failure is reported afterwards.
    void noBrowserShowsTheAddress()
    {
        QFETCH(bool, starts);
        SetupFixture s;
        s.open();
        s.f.urls.starts = starts;
        s.press(u"Sign in to Quillstreak"_s);
        // Opening a page leaves a callback in settle. Calling it with false plays the program that
        // started and then gave up.
        if (starts)
            s.f.urls.settle.first()(false);
        s.settle();
        QVERIFY(s.view->notes().contains(NoBrowserNote::text()));
        checkNoBrowserNote(*s.view, s.f.urls.opened.first());
        QCOMPARE(s.view->step(), 0);
        WindowFixture::keepScreenshots(*s.view, u"setup-no-browser"_s);

        // No outcome is reported for this second press, so the note has to disappear on the press
        // itself and not on news of success.
        s.f.urls.starts = true;
        s.press(u"Sign in to Quillstreak"_s);
        QVERIFY(!s.view->notes().contains(NoBrowserNote::text()));
        QVERIFY(!s.view->findChild<NoBrowserNote *>());
    }

    // Words and minutes are typed as given. Spaces around a number are ignored, an empty field
    // counts as 0, and at least one of the two has to be above 0. One unreadable or negative field
    // is enough to refuse both.
    void goalsAndTheContinueRule_data()
    {
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("minutes");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("words with spaces around") << u" 750  "_s << u"0"_s << true;
        QTest::newRow("both empty: both 0") << QString() << QString() << false;
        QTest::newRow("both 0") << u"0"_s << u"0"_s << false;
        QTest::newRow("minutes only") << u"0"_s << u"30"_s << true;
        QTest::newRow("both") << u"500"_s << u"20"_s << true;
        QTest::newRow("negative words") << u"-5"_s << u"30"_s << false;
        QTest::newRow("a fraction") << u"2.5"_s << u"0"_s << false;
        QTest::newRow("letters in minutes") << u"500"_s << u"ten"_s << false;
        // A leading plus is accepted and the empty minutes count as 0, so this reads as 600 words
        // and 0 minutes.
        QTest::newRow("a sign") << u"+600"_s << QString() << true;
        QTest::newRow("huge words") << u"123456789012345678901234567890"_s << u"0"_s << false;
        // This is 2^63 - 1, the largest signed 64-bit number, and it is still accepted. The longer
        // number in the row before must be refused, not wrapped round or cut to fit.
        QTest::newRow("largest words") << u"9223372036854775807"_s << u"0"_s << true;
        // A day has 1440 minutes, yet 2000 passes: the step sets no such upper limit.
        QTest::newRow("minutes above a day") << QString() << u"2000"_s << true;
        QTest::newRow("right-to-left text") << u"\u05D7\u05DE\u05E9"_s << u"10"_s << false;
        // The characters are the digits 5, 0 and 0 in another script. Only the ASCII digits count,
        // so the field is refused like letters.
        QTest::newRow("Arabic-Indic digits") << u"\u0665\u0660\u0660"_s << u"0"_s << false;
        QTest::newRow("pasted with a tab") << u"\t400"_s << u"0"_s << true;
    }
    // Continue's state, the error note and the Return key are tied to the same expected value, so
    // the three can't disagree about whether the goals are acceptable.
    void goalsAndTheContinueRule()
    {
        QFETCH(QString, words);
        QFETCH(QString, minutes);
        QFETCH(bool, accepted);
        SetupFixture s;
        s.open();
        s.goTo(1);
        QCOMPARE(s.view->goalField()->text(), u"500"_s); // from the configuration
        QCOMPARE(s.view->minutesField()->text(), u"0"_s);
        // The words field has the keyboard, its text selected: typing replaces it.
        QVERIFY(s.view->goalField()->hasFocus());
        QCOMPARE(s.view->goalField()->selectedText(), u"500"_s);
        s.retype(s.view->goalField(), words);
        s.retype(s.view->minutesField(), minutes);
        const QString error = u"Enter words, minutes or both. 0 turns one off."_s;
        QCOMPARE(s.view->continueButton()->isEnabled(), accepted);
        QCOMPARE(s.view->notes().contains(error), !accepted);

        // Submitting either field moves on exactly when Continue could.
        QTest::keyClick(s.view->minutesField(), Qt::Key_Return);
        QCOMPARE(s.view->step(), accepted ? 2 : 1);
        if (!accepted) {
            s.click(s.view->continueButton()); // disabled: no click gets through
            QCOMPARE(s.view->step(), 1);
            return;
        }
        // The goals are read again on the way back.
        s.click(s.view->backButton());
        // The field brings back the text as typed, not the number read from it: " 750  " keeps its
        // spaces and "+600" its sign.
        QCOMPARE(s.view->goalField()->text(), words);
    }

    void finishWritesWhatWasChosen_data()
    {
        QTest::addColumn<bool>("start");
        QTest::newRow("Start blocking now") << true;
        QTest::newRow("Finish without starting") << false;
    }
    // Both ways of finishing store the same choices and the same login entry. They differ only in
    // whether blocking is on for today, which is why just the last two checks depend on the data
    // row.
    void finishWritesWhatWasChosen()
    {
        QFETCH(bool, start);
        SetupFixture s;
        s.open();
        // Counted after open(), so announcements made while the fixture was built and the view was
        // shown can't satisfy the later check.
        const int announcedBefore = s.f.announcements;
        s.goTo(1);
        // Minutes only: stored before the words are switched off, or the
        // store would refuse to leave both off.
        s.retype(s.view->goalField(), u"0"_s);
        s.retype(s.view->minutesField(), u"30"_s);
        s.goTo(2);
        // Slack is flipped once and stays on; Discord is flipped twice and ends off. One app is
        // left, which the last step words as "1 app".
        s.flip(u"Slack"_s);
        s.flip(u"Discord"_s);
        s.flip(u"Discord"_s);
        s.goTo(3);
        QVERIFY(s.isOn(u"facebook.com"_s)); // the stored defaults
        s.flip(u"facebook.com"_s);
        // The capitals and the path are there to be removed: the row and the stored site are the
        // bare host in lower case.
        s.retype(s.view->siteField(), u"News.Example.COM/front"_s);
        QTest::keyClick(s.view->siteField(), Qt::Key_Return);
        s.settle();
        QCOMPARE(s.view->step(), 3); // Return in the site field only adds
        QVERIFY(s.isOn(u"news.example.com"_s));
        QCOMPARE(s.view->siteField()->text(), QString());
        s.goTo(5);
        // Five sites are on by default. Without facebook.com four remain, and news.example.com
        // makes five again. With the words at 0, the sentence names only the minutes.
        QCOMPARE(s.subtitle(),
                 std::optional(u"Inkfence will block 1 app and 5 websites until you've written 30 minutes today."_s));

        QVERIFY(!QFile::exists(s.loginItems.path())); // only finishing writes it
        s.press(start ? u"Start blocking now"_s : u"Finish without starting"_s);
        QCOMPARE(s.finishes, 1);
        // From now on Inkfence starts with the session, either way.
        QVERIFY(s.loginItems.isEnabled());
        QFile entry(s.loginItems.path());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        QCOMPARE(entry.readAll(), XdgAutostart::entry(u"/usr/bin/inkfence"_s));
        QVERIFY(s.f.announcements > announcedBefore);
        // The configuration in memory and the one read back from disk must agree, so saving can't
        // be left half done on either side.
        for (const Config &c : {s.f.config.config(), reread(s.f.config.filePath())}) {
            QCOMPARE(c.goal, 0);
            QCOMPARE(c.minutesGoal, 30);
            QCOMPARE(c.blockedApps, QStringList{slack});
            // The order is part of the check: the remaining defaults keep their stored order and
            // the typed site comes last.
            QCOMPARE(c.blockedDomains, (QStringList{u"instagram.com"_s, u"twitter.com"_s, u"reddit.com"_s,
                                                    u"youtube.com"_s, u"news.example.com"_s}));
            QVERIFY(c.setupComplete);
        }
        QCOMPARE(s.f.config.isActiveToday(), start);
        QCOMPARE(s.f.status->blocking(), start);
    }

    // Goes from the goals to blocking with keys sent to the focused widget, which also tests where
    // each step puts the focus. One mouse click is needed on the websites step.
    void aPersonWithOnlyAKeyboardAndAClick()
    {
        // Keys go where the focus is, as a person's do.
        SetupFixture s;
        s.open();
        // The focused widget is looked up on each call, because a Tab or a turned step moves the
        // focus and may remove the widget that had it.
        const auto key = [&s](Qt::Key k) {
            QTest::keyClick(QApplication::focusWidget(), k);
            s.settle();
        };
        s.goTo(1);
        type(QApplication::focusWidget(), u"750"_s); // replaces the selected goal
        key(Qt::Key_Tab);
        // A line edit reached by Tab has its text selected, so 20 replaces the 0 instead of being
        // added to it.
        type(QApplication::focusWidget(), u"20"_s);
        key(Qt::Key_Return);
        QCOMPARE(s.view->step(), 2);
        key(Qt::Key_Return);
        QCOMPARE(s.view->step(), 3);
        key(Qt::Key_Tab); // the scroll area takes no focus: the site field does
        QCOMPARE(QApplication::focusWidget(), s.view->siteField());
        type(QApplication::focusWidget(), u"news.example.com"_s);
        key(Qt::Key_Return);
        QCOMPARE(s.view->step(), 3);
        // Return in the site field adds the site and stays on the step, so this is where the click
        // comes in.
        s.click(s.view->continueButton());
        QCOMPARE(s.view->step(), 4);
        key(Qt::Key_Return);
        QCOMPARE(s.view->step(), 5);
        key(Qt::Key_Return);
        QCOMPARE(s.finishes, 1);
        QCOMPARE(s.f.config.config().goal, 750);
        QCOMPARE(s.f.config.config().minutesGoal, 20);
        QVERIFY(s.f.config.config().blockedDomains.contains(u"news.example.com"_s));
        QVERIFY(s.f.config.isActiveToday());
    }

    void returnOnTheLastStepStarts()
    {
        SetupFixture s;
        s.open();
        s.goTo(5);
        // The key goes to the window and not to a button. That blocking is on afterwards shows
        // which of the two finishing buttons is the default.
        QTest::keyClick(s.view.get(), Qt::Key_Return);
        QCOMPARE(s.finishes, 1);
        QVERIFY(s.f.config.isActiveToday());
        // Unchanged goals are written as they were.
        QCOMPARE(s.f.config.config().goal, 500);
        QCOMPARE(s.f.config.config().minutesGoal, 0);
    }

    // Follows the apps step through three rules: what the chooser may add, what becomes of a row
    // that is switched off, and when blocking browsers needs a confirmation.
    void appsAddedRefusedAndRemoved()
    {
        SetupFixture s;
        s.open();
        s.goTo(2);
        // The installed suggestions, in their order; then the browsers.
        QVERIFY(s.view->row(u"Discord"_s) && s.view->row(u"Slack"_s) && s.view->row(u"Telegram"_s));
        QVERIFY(!s.view->row(u"Steam"_s));
        // Firefox is scanned like Chromium: no note.
        QCOMPARE(s.view->row(u"Firefox"_s)->detail(), std::nullopt);
        QCOMPARE(s.view->row(u"Chromium"_s)->detail(), std::nullopt);

        ModalDriver driver;
        QString alertText;
        // Pressing the button doesn't return until its dialogs have closed, so the answers are
        // queued first: one for the chooser, then one for the alert about the refused app.
        driver
            .then([](QWidget *dialog) {
                auto *chooser = qobject_cast<AppChooser *>(dialog);
                QVERIFY(chooser);
                for (const QString &id : {kcalc, u"com.quillstreak.inkfence"_s, slack}) {
                    QListWidget *list = chooser->list();
                    // visualItemRect() is in the viewport's coordinates, so the click goes to the
                    // viewport and not to the list. Plain clicks add up here: all three apps are
                    // selected when Add is pressed.
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                      list->visualItemRect(chooser->item(id)).center());
                }
                QTest::mouseClick(chooser->addButton(), Qt::LeftButton);
            })
            .then([&alertText](QWidget *dialog) {
                auto *box = qobject_cast<QMessageBox *>(dialog);
                QVERIFY(box);
                alertText = box->text() + u" / "_s + box->informativeText();
                QTest::keyClick(box, Qt::Key_Return);
            });
        s.press(u"Add another app"_s);
        // Nothing pending means that both dialogs really appeared. The checks inside the handlers
        // would be silently skipped otherwise.
        QCOMPARE(driver.pending(), 0);
        // One refused app doesn't spoil the rest of the selection: the alert is about Inkfence
        // alone, and the other two are still added.
        QCOMPARE(alertText, u"That app can't be blocked / Inkfence can't block itself."_s);
        // KCalc gets a row of its own, switched on; Slack, a suggestion, is
        // only switched on.
        QCOMPARE(s.view->model().otherApps, QStringList{kcalc});
        QCOMPARE(s.view->model().apps, (QStringList{kcalc, slack}));
        QVERIFY(s.isOn(u"KCalc"_s));
        QVERIFY(s.isOn(u"Slack"_s));

        // Switched off, its row stays, to be switched on again.
        s.flip(u"KCalc"_s);
        QCOMPARE(s.view->model().apps, QStringList{slack});
        QVERIFY(s.view->row(u"KCalc"_s));

        // Every browser: the warning, and a question before leaving.
        const QString warning = BlockRules::everyBrowserWarning();
        // The warning is checked before and after. It has to come from switching on both browsers
        // and not be there from the start.
        QVERIFY(!s.view->notes().contains(warning));
        s.flip(u"Chromium"_s);
        s.flip(u"Firefox"_s);
        QVERIFY(s.view->notes().contains(warning));
        driver.then([](QWidget *dialog) { QTest::keyClick(dialog, Qt::Key_Return); });
        s.click(s.view->continueButton());
        QCOMPARE(s.view->step(), 2); // Return chose Go Back
        driver.then([](QWidget *dialog) {
            auto *box = qobject_cast<QMessageBox *>(dialog);
            QVERIFY(box);
            // The button is found by its text, so the test doesn't depend on the order in which
            // the message box lists its buttons.
            for (QAbstractButton *b : box->buttons()) {
                if (b->text() == u"Block Every Browser"_s)
                    QTest::mouseClick(b, Qt::LeftButton);
            }
        });
        s.click(s.view->continueButton());
        QCOMPARE(driver.pending(), 0);
        QCOMPARE(s.view->step(), 3);
    }

    void withNothingInstalledOnlyTheNoteAndTheButtonShow()
    {
        SetupFixture s;
        s.workspace.installed.clear();
        s.open();
        s.goTo(2);
        // Comparing the whole list also rules out the warning about blocking every browser. With
        // no browser installed, "all of them are blocked" would be true of an empty set.
        QCOMPARE(s.view->notes(), QStringList{u"None of the usual suspects are installed. Add any app below."_s});
        QVERIFY(s.view->card()->findChildren<ToggleRow *>().isEmpty());
        QVERIFY(s.view->button(u"Add another app"_s));
        WindowFixture::keepScreenshots(*s.view, u"setup-step-3-nothing-installed"_s);
    }

    void cancellingThePickerAddsNothing()
    {
        SetupFixture s;
        s.open();
        s.goTo(2);
        ModalDriver driver;
        driver.then([](QWidget *dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
        s.press(u"Add another app"_s);
        QCOMPARE(driver.pending(), 0);
        // No apps are blocked at the start, so an entry in either list could only have come from
        // the cancelled dialog.
        QVERIFY(s.view->model().apps.isEmpty());
        QVERIFY(s.view->model().otherApps.isEmpty());
    }

    // An empty problem means that the text is not complained about. If the added column is empty
    // too, nothing must change, as with a field holding only spaces.
    void typedSites_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("problem"); // empty: added
        QTest::addColumn<QString>("added");
        QTest::newRow("a suggested site's page, in capitals") << u"HTTPS://WWW.YouTube.com/watch?v=1"_s << QString()
                                                               << u"youtube.com"_s;
        QTest::newRow("a new site") << u" blog.example.org "_s << QString() << u"blog.example.org"_s;
        QTest::newRow("Quillstreak itself") << u"quillstreak.com"_s
                                            << u"quillstreak.com would block Quillstreak itself, where you write."_s
                                            << QString();
        QTest::newRow("no dot") << u"news"_s << u"Enter a full site, like example.com."_s << QString();
        QTest::newRow("nothing of a site") << u"://"_s << u"That isn't a website address."_s << QString();
        // Letters outside ASCII are no error in themselves. What is missing is the dot, so the
        // message is the one that "news" gets.
        QTest::newRow("right-to-left letters, no dot") << u"\u05D0\u05EA\u05E8"_s
                                                       << u"Enter a full site, like example.com."_s << QString();
        // A part of a host name between dots may have at most 63 characters in its ASCII form.
        // Seventy letters can't fit, so no such form exists.
        QTest::newRow("a name without an ASCII form") << QString(70, QChar(0xfc)) + u".de"_s
                                                      << u"That isn't a website address."_s << QString();
        QTest::newRow("spaces only") << u"   "_s << QString() << QString();
    }
    void typedSites()
    {
        QFETCH(QString, typed);
        QFETCH(QString, problem);
        QFETCH(QString, added);
        SetupFixture s;
        s.open();
        s.goTo(3);
        // youtube.com is on by default. Switched off first, it can show that typing a suggested
        // site switches its row on again.
        s.flip(u"youtube.com"_s);
        const QStringList before = s.view->model().sites;
        s.retype(s.view->siteField(), typed);
        QTest::keyClick(s.view->siteField(), Qt::Key_Return);
        s.settle();
        QCOMPARE(s.view->step(), 3);
        if (!problem.isEmpty()) {
            QCOMPARE(s.view->notes().last(), problem);
            QCOMPARE(s.view->siteField()->text(), typed); // kept for correction
            QCOMPARE(s.view->model().sites, before);
            // Continue stays until the field is corrected or emptied.
            s.click(s.view->continueButton());
            QCOMPARE(s.view->step(), 3);
            s.retype(s.view->siteField(), QString());
            s.click(s.view->continueButton());
            QCOMPARE(s.view->step(), 4);
            return;
        }
        QVERIFY(!s.view->notes().contains(u"That isn't a website address."_s));
        if (added.isEmpty()) {
            QCOMPARE(s.view->model().sites, before);
            return;
        }
        QVERIFY(s.isOn(added));
        // The site joins at the end, even a suggested one that stood elsewhere in the list before
        // it was switched off.
        QCOMPARE(s.view->model().sites, before + QStringList{added});
        // Only a site that is not suggested gets a row of its own.
        QCOMPARE(s.view->model().otherSites, added == u"youtube.com"_s ? QStringList{} : QStringList{added});
    }

    // Text left in the site field without Return must not be lost. Both ways out of the field are
    // tried: Continue, which also turns the step, and a loss of focus, which doesn't.
    void aHalfTypedSiteIsAddedOnContinueOrLeavingTheField()
    {
        SetupFixture s;
        s.open();
        s.goTo(3);
        s.retype(s.view->siteField(), u"one.example.com"_s);
        s.click(s.view->continueButton());
        QCOMPARE(s.view->step(), 4);
        QVERIFY(s.view->model().sites.contains(u"one.example.com"_s));

        s.click(s.view->backButton());
        s.retype(s.view->siteField(), u"two.example.com"_s);
        s.view->goalField(); // no goal field on this step
        s.view->setFocus(Qt::MouseFocusReason); // a click elsewhere
        s.settle();
        QVERIFY(s.view->model().sites.contains(u"two.example.com"_s));
        QVERIFY(s.isOn(u"two.example.com"_s));
    }

    // The fourth choice depends on the third: the list of browsers is shown only while some
    // website is blocked, and has to go when the last one is switched off.
    void theTabStepWithAndWithoutSites()
    {
        SetupFixture s;
        s.open();
        s.goTo(4);
        QCOMPARE(s.view->card()->findChildren<BrowserAccessList *>().size(), 1);
        QVERIFY(s.subtitle()->contains(u"add the Inkfence extension"_s));
        s.click(s.view->backButton());
        // Every default site starts switched on, so one flip each leaves none.
        for (const QString &site : Config::defaultBlockedDomains())
            s.flip(site);
        s.goTo(4);
        QCOMPARE(s.subtitle(),
                 std::optional(u"You're not blocking any websites, so Inkfence doesn't need to read your browsers."_s));
        QVERIFY(s.view->card()->findChildren<BrowserAccessList *>().isEmpty());
        s.goTo(5);
        // The stored goals are 500 words and 0 minutes, so only the words are named. A count of 0
        // takes the plural.
        QCOMPARE(s.subtitle(),
                 std::optional(u"Inkfence will block 0 apps and 0 websites until you've written 500 words today."_s));
    }

    // The counterpart to the sentence with "1 app": two apps take the plural, and having no
    // websites doesn't hide their part of the sentence.
    void twoAppsAndNoWebsite()
    {
        SetupFixture s;
        s.open();
        s.goTo(2);
        s.flip(u"Slack"_s);
        s.flip(u"Telegram"_s);
        s.goTo(3);
        for (const QString &site : Config::defaultBlockedDomains())
            s.flip(site);
        s.goTo(5);
        QCOMPARE(s.subtitle(),
                 std::optional(u"Inkfence will block 2 apps and 0 websites until you've written 500 words today."_s));
    }

    // Stored lists may hold entries the assistant would refuse or can't show. They are dropped on
    // loading, and the order of the remaining ones is kept.
    void loadingDropsWhatMayNotBeBlocked()
    {
        SetupFixture s;
        s.f.config.update([](Config &c) {
            c.blockedApps = {u"com.quillstreak.inkfence"_s, u"com.valvesoftware.steam"_s, slack, u"org.example.Gone"_s,
                             kcalc};
            c.blockedDomains = {u"quillstreak.com"_s, u"reddit.com"_s, u"example.org"_s, u"localhost"_s};
        });
        s.open();
        // Inkfence itself is refused; Steam is suggested but not installed.
        QCOMPARE(s.view->model().apps, (QStringList{slack, u"org.example.Gone"_s, kcalc}));
        QCOMPARE(s.view->model().otherApps, (QStringList{u"org.example.Gone"_s, kcalc}));
        // Four stored sites leave two: quillstreak.com may not be blocked and localhost has no
        // dot. Of those two, reddit.com is a suggestion, so only example.org counts as an other
        // site.
        QCOMPARE(s.view->model().sites, (QStringList{u"reddit.com"_s, u"example.org"_s}));
        QCOMPARE(s.view->model().otherSites, QStringList{u"example.org"_s});
        s.goTo(2);
        QVERIFY(s.isOn(u"org.example.Gone"_s)); // not installed: named by its id
        QVERIFY(s.isOn(u"KCalc"_s));           // its icon is missing; its row is not
    }

    // The choices held by the assistant win over whatever the file contains at the moment of
    // finishing. Content that can't be parsed must neither stop the save nor leak into it.
    void aConfigurationChangedOnDiskIsOverwrittenWithTheChoices()
    {
        SetupFixture s;
        s.open();
        s.goTo(2);
        s.flip(u"Slack"_s);
        s.goTo(5);
        for (const QByteArray &onDisk : {QByteArray("{\"goal\": 0, \"minutesGoal\": 0, \"blockedApps\": 7"),
                                         QByteArray("\xff\xfe garbage")}) {
            // The file object ends with each pass of the loop, which closes it and puts the bytes
            // on disk before the button is pressed.
            QFile file(s.f.config.filePath());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(onDisk);
        }
        s.press(u"Finish without starting"_s);
        const Config written = reread(s.f.config.filePath());
        QVERIFY(written.setupComplete);
        QCOMPARE(written.blockedApps, QStringList{slack});
        // The goal was not touched in the assistant. It is the 500 loaded on opening, not the 0
        // written to the file since.
        QCOMPARE(written.goal, 500);
    }
};

// Creates the QApplication that widgets need and runs the slots. The include below it is required
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestSetupView)
#include "tst_setupview.moc"
