/*
 * Drives the settings window with simulated clicks and key presses, then compares what was stored
 * with what the window shows. Each test builds its own SettingsFixture, which joins the window to
 * the phrase gate over one shared configuration. A test seeds that configuration, calls open(),
 * acts through the fixture's helpers and reads back the configuration, notes and card subtitles.
 * The helpers deliver pending events around a click, because the window may replace its widgets
 * when something changes. Two expectations run through the tests: what tightens a block applies at
 * once, while what loosens one in force waits until tomorrow or takes the typed phrase.
 */
#include "NoBrowserCheck.h"
#include "Typing.h"
#include "WindowFixture.h"
#include "phrase/NoPasteTextEdit.h"
#include "phrase/PhraseGate.h"
#include "phrase/PhraseView.h"
#include "windows/AppChooser.h"
#include "windows/GoalInput.h"
#include "windows/BrowserAccessList.h"
#include "windows/SettingsText.h"
#include "windows/SettingsView.h"
#include "kit/Buttons.h"
#include "kit/EditField.h"
#include "kit/ListRow.h"
#include "kit/ScrollArea.h"
#include "kit/SectionCard.h"
#include "kit/Stepper.h"
#include "kit/Switch.h"
#include "kit/SymbolLabel.h"
#include "kit/ToggleRow.h"

#include "BlockRules.h"

#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QScrollBar>

using namespace Qt::StringLiterals;

namespace {

// Blocked apps are stored by id while rows are looked up by title, so tests need both: this id
// belongs to the row titled Slack.
const QString slack = u"com.tinyspeck.slackmacgap"_s;
const QString chromium = u"org.chromium.Chromium"_s;
const QString firefox = u"org.mozilla.firefox"_s;
// Card titles double as keys for card(), row() and notes(), so a card with a new title has to be
// renamed here too.
const QString daily = u"Daily minimum"_s;
const QString appsCard = u"Blocked apps"_s;
const QString sitesCard = u"Blocked websites"_s;

// The settings window over the window fixture, with the real phrase gate.
struct SettingsFixture : WindowFixture {
    // Stores a known starting point before the window is built: 500 words and no minutes, so words
    // alone decide the day. A test that reports 600 words has met it, and one that reports nothing
    // has not. With `blocking` set, Always on puts a block in force from the start.
    explicit SettingsFixture(bool blocking = false)
    {
        f.config.update([blocking](Config &c) {
            c.setupComplete = true;
            c.blocking.alwaysOn = blocking;
            c.goal = 500;
            c.minutesGoal = 0;
        });
        // The last service just counts its calls, which lets a test tell an added app from a
        // removed one or a cancelled choice. The lambda holds `this`, so the fixture must stay
        // where it was built.
        view = std::make_unique<SettingsView>(SettingsView::Services{services(), gate, [this] { ++sweeps; }});
    }
    void open() { present(*view); }

    void settle()
    {
        QCoreApplication::sendPostedEvents();
        // Without a running event loop the plain call above leaves deleteLater() requests waiting,
        // so they are asked for by type. This comes second because delivering the other events may
        // rebuild rows and queue more deletions.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A failed QVERIFY in here returns from this helper alone: the test is marked as failed, yet
    // its next line still runs. That holds for the other helpers as well.
    void click(QAbstractButton *button)
    {
        settle();
        QVERIFY(button);
        QVERIFY(button->isVisibleTo(view.get()));
        // isVisibleTo() is also true for a button scrolled out of the viewport, so the check above
        // doesn't prove it can be reached. Scrolling brings it where a user could click it.
        view->scrollArea()->ensureWidgetVisible(button);
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }
    void press(const QString &text) { click(view->button(text)); }
    // Settles before the lookup, since a changed list replaces its rows and an earlier pointer
    // could name one about to be deleted. If the row's trailing widget is no button the cast gives
    // null, and click() stops on that.
    void removeRow(const QString &card, const QString &title)
    {
        settle();
        ListRow *row = view->row(card, title);
        QVERIFY2(row, qPrintable(title));
        click(qobject_cast<QAbstractButton *>(row->trailing()));
    }
    // Empties the field with Select All and Backspace instead of setText(), which would not emit
    // textEdited. The window thus sees the same signals and focus changes as from a user. An empty
    // `text` leaves the field cleared.
    void retype(QLineEdit *field, const QString &text)
    {
        view->scrollArea()->ensureWidgetVisible(field);
        field->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Backspace);
        type(field, text);
    }
    // Leaves the field by clicking the window's background.
    void clickAway()
    {
        // The point is in the scrolled content's own coordinates, so it stays near the content's
        // top left corner however far the window is scrolled.
        QTest::mouseClick(view->scrollArea()->widget(), Qt::LeftButton, {}, QPoint(4, 4));
        settle();
    }

    // Null while the gate has no phrase window, so tests also use it to check that a click did ask
    // for the phrase.
    PhraseView *phrase() const { return qobject_cast<PhraseView *>(gate.window()); }
    // Reads the phrase from the window each time, because its wording names the action being
    // confirmed: "turning off Always on" in one test, "stopping today's block" in another.
    void typeThePhrase()
    {
        PhraseView *window = phrase();
        QVERIFY(window);
        QTest::keyClicks(window->input(), window->phrase());
        QTest::mouseClick(window->confirmButton(), Qt::LeftButton);
        settle();
    }
    // Ends by checking that the gate is closed. Tests repeat the same click afterwards and expect
    // a new phrase window, which one left open would hide.
    void cancelThePhrase()
    {
        QVERIFY(phrase());
        QTest::mouseClick(phrase()->cancelButton(), Qt::LeftButton);
        settle();
        QVERIFY(!gate.isOpen());
    }

    const Config &config() const { return f.config.config(); }

    // Members are destroyed in reverse order, so the window below goes first, while the gate and
    // the counter its callback writes to still exist. Keep `view` last.
    PhraseGate gate{*f.status, f.config};
    int sweeps = 0;
    std::unique_ptr<SettingsView> view;
};

} // namespace

// Qt Test runs the private slots as tests, apart from init() and those ending in _data, which
// supply rows to the slot of the same name. A new test needs no registration, but it has to be a
// private slot.
class TestSettingsView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test function and again for each data row, so an appearance set by an
    // earlier test can't carry over into the screenshots.
    void init() { Theme::setAppearance(Appearance::Light); }

    void opensWithTheGoalsInForceAndAsksForFreshCounts()
    {
        SettingsFixture s;
        // Replaces the constructor's 500 and 0 once the window exists, so the fields can be right
        // only if they follow the configuration and don't keep what they were built with.
        s.f.config.update([](Config &c) {
            c.goal = 700;
            c.minutesGoal = 15;
        });
        s.f.signInWithCounts(10, 2);
        s.f.clock.advance(10 * 60 * 1000); // long enough after that check for another
        // Taken just before open(), so that the exact count below belongs to opening alone. One
        // more request proves the fresh check, and also that it isn't sent twice.
        const qsizetype asked = s.f.http.sent.size();
        s.open();
        QCOMPARE(s.view->windowTitle(), u"Inkfence Settings"_s);
        QCOMPARE(s.view->size(), QSize(600, 720));
        QCOMPARE(s.view->goalField()->text(), u"700"_s);
        QCOMPARE(s.view->minutesField()->text(), u"15"_s);
        s.settle();
        QCOMPARE(s.f.http.sent.size(), asked + 1);
        const QStringList titles{u"Daily minimum"_s,  u"Blocked apps"_s, u"Blocked websites"_s,
                                 u"Browser access"_s, u"Enforcement"_s,  u"Quillstreak account"_s};
        for (const QString &title : titles)
            QVERIFY2(s.view->card(title), qPrintable(title));
        QCOMPARE(s.view->card(sitesCard)->subtitle(),
                 std::optional(u"Subdomains are included. Works in Firefox, Chrome, Chromium, Brave, Edge, Vivaldi and Opera."_s));
        // The whole window, a screenful at a time.
        QScrollBar *bar = s.view->scrollArea()->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        // The scroll bar clamps values beyond its maximum, so the last picture shows the bottom
        // even when the height is no multiple of a page. With a maximum of 900 and a page of 700,
        // `at` takes 0, 700 and 1400, and the last is shown at 900.
        for (int part = 1, at = 0; at <= bar->maximum() + bar->pageStep() - 1; ++part, at += bar->pageStep()) {
            bar->setValue(at);
            WindowFixture::keepScreenshots(*s.view, u"settings-%1"_s.arg(part));
        }
        bar->setValue(0);
    }

    // Going from 500 to 300 would end today's block early, so 300 is kept in pendingGoal while
    // goal stays 500. The field goes back to the goal in force, and the note is what tells the
    // user about the 300.
    void loweringWhileBlockingWaitsUntilTomorrow()
    {
        SettingsFixture s(true);
        s.open();
        QVERIFY(s.f.status->blocking());
        s.retype(s.view->goalField(), u"300"_s);
        QTest::keyClick(s.view->goalField(), Qt::Key_Return);
        QCOMPARE(s.config().goal, 500);
        QCOMPARE(s.config().pendingGoal, std::optional<Count>(300));
        QCOMPARE(s.view->goalField()->text(), u"500"_s);
        QVERIFY(s.view->notes(daily).contains(u"Words change to 300 tomorrow."_s));
        // The pause after typing must not undo that with the rewritten text.
        s.f.scheduler.advance(SettingsView::goalPauseMsecs * 2);
        QCOMPARE(s.config().pendingGoal, std::optional<Count>(300));

        // Typing, then closing and opening the window before the pause is
        // over: the field shows the goal in force, and nothing applies.
        s.retype(s.view->goalField(), u"4"_s);
        s.view->close();
        s.open();
        QCOMPARE(s.view->goalField()->text(), u"500"_s);
        s.f.scheduler.advance(SettingsView::goalPauseMsecs);
        QCOMPARE(s.config().pendingGoal, std::optional<Count>(300));

        // Entering the goal already in force counts as a decision to keep it: the waiting 300 is
        // dropped, along with its note, and won't apply tomorrow.
        s.retype(s.view->goalField(), u"500"_s);
        QTest::keyClick(s.view->goalField(), Qt::Key_Return);
        QCOMPARE(s.config().goal, 500);
        QCOMPARE(s.config().pendingGoal, std::nullopt);
        QVERIFY(!s.view->notes(daily).contains(u"Words change to 300 tomorrow."_s));
    }

    void changesApplyAtOnceWhileOff()
    {
        // The same step from 500 to 300 as in loweringWhileBlockingWaitsUntilTomorrow(), but with
        // no block to loosen it goes straight into goal.
        SettingsFixture s(false);
        s.open();
        QVERIFY(!s.f.config.isActiveToday());
        QCOMPARE(s.view->card(daily)->subtitle(), std::optional(u"Off today: nothing is blocked."_s));
        s.retype(s.view->goalField(), u"300"_s);
        QTest::keyClick(s.view->goalField(), Qt::Key_Return);
        QCOMPARE(s.config().goal, 300);
        QCOMPARE(s.config().pendingGoal, std::nullopt);
        // Matches the start of the note and not its number, so a note about a waiting word goal
        // fails whatever count it names.
        for (const QString &note : s.view->notes(daily))
            QVERIFY2(!note.startsWith(u"Words change to"_s), qPrintable(note));
    }

    // Checks the pause to the millisecond. The "8" is typed and all but 100 ms of the pause
    // passes, then "00" starts it again. If it didn't, the pause would end 100 ms after the last
    // key, and the goal would no longer be 500 at the first check.
    void aPauseInTypingApplies()
    {
        SettingsFixture s(true);
        s.open();
        const int announced = s.f.announcements;
        s.retype(s.view->goalField(), u"8"_s);
        s.f.scheduler.advance(SettingsView::goalPauseMsecs - 100);
        type(s.view->goalField(), u"00"_s); // each key starts the pause again
        s.f.scheduler.advance(SettingsView::goalPauseMsecs - 1);
        QCOMPARE(s.config().goal, 500);
        s.f.scheduler.advance(1);
        QCOMPARE(s.config().goal, 800); // a raise applies while blocking
        QVERIFY(s.f.announcements > announced); // the menu bar shows the new target
        QCOMPARE(s.view->card(daily)->subtitle(), std::optional(u"Blocking until you write 800 words today."_s));
        QCOMPARE(s.view->goalField()->text(), u"800"_s);
    }

    void leavingTheFieldApplies()
    {
        SettingsFixture s(false);
        s.open();
        // Spaces around the number and a plus sign are accepted. The 2000 is brought down to 1440,
        // and the field is rewritten to show what was stored. No Return is pressed and the
        // scheduler isn't advanced, so leaving the field is what applies it.
        s.retype(s.view->minutesField(), u" +2000 "_s);
        s.clickAway();
        QCOMPARE(s.config().minutesGoal, 1440); // a day at most
        QCOMPARE(s.view->minutesField()->text(), u"1440"_s);
    }

    // With minutes at 0, setting words to 0 as well would leave nothing to reach, so it is refused
    // and the field gets its 500 back. Once minutes are 20, the same 0 is accepted.
    void neitherGoalIsRefused()
    {
        SettingsFixture s(false);
        s.open();
        s.retype(s.view->goalField(), u"0"_s);
        QTest::keyClick(s.view->goalField(), Qt::Key_Return);
        QCOMPARE(s.config().goal, 500);
        QCOMPARE(s.view->goalField()->text(), u"500"_s);
        QVERIFY(s.view->notes(daily).contains(SettingsText::neitherGoal()));
        // Pins the wording in one place. The other checks call the function, so a new text needs a
        // change on this line alone.
        QCOMPARE(SettingsText::neitherGoal(), u"Set words, minutes or both: with neither, there's nothing to reach."_s);

        // A goal accepted in the other field also clears the refusal, which would otherwise stay
        // beside settings that are fine.
        s.retype(s.view->minutesField(), u"20"_s);
        QTest::keyClick(s.view->minutesField(), Qt::Key_Return);
        QCOMPARE(s.config().minutesGoal, 20);
        QVERIFY(!s.view->notes(daily).contains(SettingsText::neitherGoal()));
        s.retype(s.view->goalField(), u"0"_s);
        QTest::keyClick(s.view->goalField(), Qt::Key_Return);
        QCOMPARE(s.config().goal, 0);
        QCOMPARE(s.view->card(daily)->subtitle(), std::optional(u"Off today: nothing is blocked."_s));
    }

    // None of these is a whole number from 0 up, so each must leave the configuration as it was,
    // both after the pause and after Return.
    void textThatIsNoGoalChangesNothing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("empty") << QString();
        QTest::newRow("spaces") << u"   "_s;
        QTest::newRow("letters") << u"lots"_s;
        QTest::newRow("negative") << u"-300"_s;
        QTest::newRow("a fraction") << u"2.5"_s;
        // A number too large to hold counts as no number. It must neither wrap round nor be cut to
        // a maximum, unlike the 2000 minutes in leavingTheFieldApplies().
        QTest::newRow("beyond 64 bits") << u"99999999999999999999999"_s;
        QTest::newRow("right-to-left") << u"\u0661\u0662 \u05D0"_s;
        QTest::newRow("a sign alone") << u"+"_s;
    }
    void textThatIsNoGoalChangesNothing()
    {
        QFETCH(QString, typed);
        SettingsFixture s(true);
        s.open();
        // The whole configuration is compared, not just goal: with a block in force, a text
        // misread as a low number would end up in pendingGoal and leave goal at 500.
        const Config before = s.config();
        s.retype(s.view->goalField(), typed);
        s.f.scheduler.advance(SettingsView::goalPauseMsecs);
        QCOMPARE(s.config(), before);
        QTest::keyClick(s.view->goalField(), Qt::Key_Return);
        QCOMPARE(s.config(), before);
        QCOMPARE(s.view->goalField()->text(), u"500"_s);
        // Text that can't be read must not be taken for 0. As minutes are 0 here, an empty field
        // read as 0 would bring up this note.
        QVERIFY(!s.view->notes(daily).contains(SettingsText::neitherGoal()));
    }

    void alwaysOnTakesThePhraseWhileBlocking()
    {
        SettingsFixture s(true);
        s.open();
        QVERIFY(s.view->alwaysOnRow()->isOn());
        s.click(s.view->alwaysOnRow()->toggle());
        QVERIFY(s.phrase());
        QVERIFY(s.phrase()->phrase().contains(u"turning off Always on"_s));
        // The switch shows the stored setting, not the click, so it stays on while the phrase is
        // being asked for. A cancel then has nothing to undo.
        QVERIFY(s.view->alwaysOnRow()->isOn());
        s.cancelThePhrase();
        QVERIFY(s.config().blocking.alwaysOn);
        QVERIFY(s.view->alwaysOnRow()->isOn());

        s.click(s.view->alwaysOnRow()->toggle());
        s.typeThePhrase();
        QVERIFY(!s.config().blocking.alwaysOn);
        QVERIFY(!s.view->alwaysOnRow()->isOn());

        // Switching it on never asks.
        s.click(s.view->alwaysOnRow()->toggle());
        QVERIFY(!s.gate.isOpen());
        QVERIFY(s.config().blocking.alwaysOn);
    }

    void alwaysOnOffAtOnceWhenNotBlocking()
    {
        SettingsFixture s(true);
        // 600 words against a goal of 500 end today's block although Always on is still set. What
        // calls for the phrase is thus a block in force, not the switch itself.
        s.f.signInWithCounts(600, 0); // today's goal is met
        s.open();
        QVERIFY(!s.f.status->blocking());
        QCOMPARE(s.view->card(daily)->subtitle(), std::optional(u"Met today: unblocked until tomorrow."_s));
        // With the day met there is no block to start or to stop, so neither button is offered.
        QVERIFY(!s.view->button(u"Start blocking today"_s));
        QVERIFY(!s.view->button(u"Stop for today"_s));
        s.click(s.view->alwaysOnRow()->toggle());
        QVERIFY(!s.gate.isOpen());
        QVERIFY(!s.config().blocking.alwaysOn);
        QCOMPARE(s.view->notes(daily).last(), SettingsText::alwaysOnNote(false));
    }

    void startAtLoginOffAndOnAtOnceWhileNotBlocking()
    {
        SettingsFixture s;
        QVERIFY(s.loginItems.setEnabled(true)); // as setup left it
        s.open();
        QVERIFY(!s.f.status->blocking());
        QVERIFY(s.view->startAtLoginRow()->isOn());
        s.click(s.view->startAtLoginRow()->toggle());
        QVERIFY(!s.gate.isOpen());
        QVERIFY(!s.loginItems.isEnabled());
        // Turning it off has to remove the file itself; leaving one behind that is marked as
        // disabled would fail here.
        QVERIFY(!QFile::exists(s.loginItems.path()));
        QVERIFY(!s.view->startAtLoginRow()->isOn());
        s.click(s.view->startAtLoginRow()->toggle());
        QVERIFY(!s.gate.isOpen());
        QVERIFY(s.loginItems.isEnabled());
        QVERIFY(s.view->startAtLoginRow()->isOn());
        QVERIFY(s.view->notes(u"Enforcement"_s).isEmpty());
    }

    void startAtLoginTakesThePhraseWhileBlocking()
    {
        SettingsFixture s(true);
        QVERIFY(s.loginItems.setEnabled(true));
        s.open();
        QVERIFY(s.f.status->blocking());
        s.click(s.view->startAtLoginRow()->toggle());
        QVERIFY(s.phrase());
        QVERIFY(s.phrase()->phrase().contains(u"I am deciding that turning off start at login matters more"_s));
        QVERIFY(s.view->startAtLoginRow()->isOn());
        // The login item is checked as well as the row: it must still be there while the phrase is
        // open, so the removal has to wait for the confirmation.
        QVERIFY(s.loginItems.isEnabled());
        s.cancelThePhrase();
        QVERIFY(s.loginItems.isEnabled());
        QVERIFY(s.view->startAtLoginRow()->isOn());

        s.click(s.view->startAtLoginRow()->toggle());
        s.typeThePhrase();
        QVERIFY(!s.loginItems.isEnabled());
        QVERIFY(!s.view->startAtLoginRow()->isOn());

        // Switching it on never asks.
        s.click(s.view->startAtLoginRow()->toggle());
        QVERIFY(!s.gate.isOpen());
        QVERIFY(s.loginItems.isEnabled());
    }

    void startAtLoginShowsWhatTheDesktopHas()
    {
        SettingsFixture s;
        // A file where the autostart folder would be: nothing can be written.
        QFile inTheWay(s.configHome.filePath(u"autostart"_s));
        // A plain file under the folder's name stops the folder from being made whoever runs the
        // test. Taking away write permission would not stop a superuser.
        QVERIFY(inTheWay.open(QIODevice::WriteOnly));
        inTheWay.close();
        s.open();
        QVERIFY(!s.view->startAtLoginRow()->isOn());
        s.click(s.view->startAtLoginRow()->toggle());
        // After a failed change the row shows what the desktop has, not what was asked for, and
        // the note gives the reason.
        QVERIFY(!s.view->startAtLoginRow()->isOn());
        QCOMPARE(s.view->notes(u"Enforcement"_s),
                 QStringList{u"Your desktop's autostart folder could not be changed."_s});

        // Turned on elsewhere meanwhile: showing the window again shows it.
        QVERIFY(inTheWay.remove());
        // A second object over the same folder plays another program: it writes the entry without
        // telling the window. Hiding and opening the window makes it look again, which also clears
        // the note about the failure.
        QVERIFY(XdgAutostart(s.configHome.path(), u"/usr/bin/inkfence"_s).setEnabled(true));
        s.view->hide();
        s.open();
        QVERIFY(s.view->startAtLoginRow()->isOn());
        QVERIFY(s.view->notes(u"Enforcement"_s).isEmpty());
    }

    void todaysButtons()
    {
        SettingsFixture s(false);
        s.open();
        QVERIFY(!s.view->button(u"Stop for today"_s));
        // Always on is off here, so this button alone makes today active. Starting tightens the
        // block and asks nothing; stopping it further down takes the phrase. The two buttons take
        // turns, so finding one also tells which state the window believes in.
        s.press(u"Start blocking today"_s);
        QVERIFY(s.f.config.isActiveToday());
        QVERIFY(s.f.status->blocking());
        QVERIFY(!s.view->button(u"Start blocking today"_s));
        QCOMPARE(s.view->card(daily)->subtitle(), std::optional(u"Blocking until you write 500 words today."_s));

        s.press(u"Stop for today"_s);
        QVERIFY(s.phrase());
        QVERIFY(s.phrase()->phrase().contains(u"stopping today's block"_s));
        s.cancelThePhrase();
        QVERIFY(s.f.config.isActiveToday());
        s.press(u"Stop for today"_s);
        s.typeThePhrase();
        QVERIFY(!s.f.config.isActiveToday());
        QVERIFY(s.view->button(u"Start blocking today"_s));
    }

    void removingWhileBlockingTakesThePhrase_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("action");
        QTest::newRow("an app") << appsCard << u"Slack"_s << u"unblocking Slack"_s;
        // An app that isn't found has no name to show, so its id serves as the row's title and in
        // the phrase.
        QTest::newRow("an app that is gone") << appsCard << u"org.example.Gone"_s << u"unblocking org.example.Gone"_s;
        QTest::newRow("a site") << sitesCard << u"reddit.com"_s << u"unblocking reddit.com"_s;
    }
    void removingWhileBlockingTakesThePhrase()
    {
        QFETCH(QString, card);
        QFETCH(QString, row);
        QFETCH(QString, action);
        SettingsFixture s(true);
        // The first id is listed twice: removing its row has to take out both, or the one left
        // over would keep the app blocked. The site in the third data row is already in the
        // starting list, so it needs no setting up.
        s.f.config.update([](Config &c) { c.blockedApps = {slack, u"org.example.Gone"_s, slack}; });
        s.open();
        // Reads the configuration anew on each call, as the same list is checked before the
        // phrase, after the cancel and after the confirmation.
        const auto listed = [&] {
            return card == appsCard ? s.config().blockedApps : s.config().blockedDomains;
        };
        const QString id = row == u"Slack"_s ? slack : row;
        QVERIFY(listed().contains(id));
        if (card == appsCard)
            QCOMPARE(s.view->row(card, row)->detail(), std::optional(id));
        s.removeRow(card, row);
        QVERIFY(s.phrase());
        QVERIFY(s.phrase()->phrase().contains(action));
        s.cancelThePhrase();
        QVERIFY(listed().contains(id));

        s.removeRow(card, row);
        s.typeThePhrase();
        QVERIFY(!listed().contains(id)); // every occurrence
        QVERIFY(!s.view->row(card, row));
        QCOMPARE(s.sweeps, 0);
    }

    void rowsStayPutWhileTheirListsDoNotChange()
    {
        SettingsFixture s(false);
        s.f.config.update([](Config &c) { c.blockedApps = {slack}; });
        s.open();
        s.settle();
        // A QPointer turns null when its widget is destroyed, so it shows whether this very row
        // survived. Looking the row up again would also find a rebuilt one with the same title.
        QPointer<ListRow> app = s.view->row(appsCard, u"Slack"_s);
        QPointer<ListRow> site = s.view->row(sitesCard, u"reddit.com"_s);
        QVERIFY(app && site);
        // A check answered, a setting changed elsewhere: the same rows.
        s.f.status->announce();
        s.f.config.update([](Config &c) { c.warningSeconds = 20; });
        // Deferred deletions have to run before the check, or a row already replaced would still
        // look alive.
        s.settle();
        QVERIFY(app && site);
        // The list changed: new rows.
        s.f.config.update([](Config &c) { c.blockedApps << u"org.kde.kcalc"_s; });
        s.settle();
        QVERIFY(!app);
        // Each list is compared on its own: a new app rebuilds the app rows and leaves the site
        // rows alone.
        QVERIFY(site);
        QVERIFY(s.view->row(appsCard, u"KCalc"_s));
    }

    void removingWhileNotBlockingIsAtOnce()
    {
        SettingsFixture s(false);
        s.f.config.update([](Config &c) { c.blockedApps = {slack}; });
        s.open();
        s.removeRow(appsCard, u"Slack"_s);
        QVERIFY(!s.gate.isOpen());
        QVERIFY(s.config().blockedApps.isEmpty());
        s.removeRow(sitesCard, u"youtube.com"_s);
        QVERIFY(!s.config().blockedDomains.contains(u"youtube.com"_s));
    }

    void addingAppsSweepsAndAsksBeforeEveryBrowser()
    {
        SettingsFixture s(true);
        // One of the two browsers in play is blocked from the start, so choosing the other later
        // on leaves none and brings up the question.
        s.f.config.update([](Config &c) { c.blockedApps = {chromium}; });
        s.open();
        // Builds a step that runs later, when the dialog is up. The inner lambda copies `id`
        // because choose() has returned by then and its argument may be gone.
        const auto choose = [](const QString &id) {
            return [id](QWidget *dialog) {
                auto *chooser = qobject_cast<AppChooser *>(dialog);
                QVERIFY(chooser);
                QListWidget *list = chooser->list();
                // An item view takes its mouse events on the viewport, and visualItemRect() is in
                // viewport coordinates, so the click goes there and not to the list itself.
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                  list->visualItemRect(chooser->item(id)).center());
                QTest::mouseClick(chooser->addButton(), Qt::LeftButton);
            };
        };
        ModalDriver driver;
        // The step is queued before the click: a modal dialog holds press() until it closes, so
        // nothing after that line could operate it.
        driver.then(choose(slack));
        s.press(u"Add app"_s);
        QCOMPARE(s.config().blockedApps, (QStringList{chromium, slack}));
        QCOMPARE(s.sweeps, 1);
        QVERIFY(s.view->row(appsCard, u"Slack"_s));

        // Firefox would leave no browser: Return chooses Go Back.
        driver.then(choose(firefox)).then([](QWidget *dialog) {
            QVERIFY(qobject_cast<QMessageBox *>(dialog));
            QTest::keyClick(dialog, Qt::Key_Return);
        });
        s.press(u"Add app"_s);
        // Going back drops the whole choice: the list stays at two apps, no further sweep runs and
        // the warning note doesn't appear.
        QCOMPARE(s.config().blockedApps, (QStringList{chromium, slack}));
        QCOMPARE(s.sweeps, 1);
        QVERIFY(!s.view->notes(appsCard).contains(BlockRules::everyBrowserWarning()));

        driver.then(choose(firefox)).then([](QWidget *dialog) {
            auto *box = qobject_cast<QMessageBox *>(dialog);
            QVERIFY(box);
            for (QAbstractButton *b : box->buttons()) {
                if (b->text() == u"Block Every Browser"_s)
                    QTest::mouseClick(b, Qt::LeftButton);
            }
        });
        s.press(u"Add app"_s);
        // Proves that both steps ran. If the question never came up, its step would still be
        // waiting here.
        QCOMPARE(driver.pending(), 0);
        QCOMPARE(s.config().blockedApps, (QStringList{chromium, slack, firefox}));
        QCOMPARE(s.sweeps, 2);
        QVERIFY(s.view->notes(appsCard).contains(BlockRules::everyBrowserWarning()));

        // Picking what is already blocked adds nothing and asks nothing.
        driver.then(choose(slack));
        s.press(u"Add app"_s);
        QCOMPARE(s.config().blockedApps, (QStringList{chromium, slack, firefox}));
    }

    // An empty problem with an empty list means the text is passed over quietly; a problem always
    // comes with nothing added.
    void addingSites_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QStringList>("added");
        // A pasted page address is cut down to its host in lower case: the scheme and the path go,
        // and "News.Example.com" becomes "news.example.com".
        QTest::newRow("a page of a new site") << u"https://News.Example.com/today"_s << QString()
                                              << QStringList{u"news.example.com"_s};
        // The starting list has reddit.com, which covers this name, so there is no second entry
        // and no complaint either.
        QTest::newRow("already blocked") << u"www.reddit.com"_s << QString() << QStringList{};
        QTest::newRow("the writing service") << u"Studio.Quillstreak.com/page"_s
                                             << u"studio.quillstreak.com would block Quillstreak itself, where you "
                                                u"write."_s
                                             << QStringList{};
        QTest::newRow("no dot") << u"news"_s << u"Enter a full site, like example.com."_s << QStringList{};
        // Kept as browsers report it: in its ASCII form.
        QTest::newRow("a right-to-left international name")
            << u"\u05D0\u05EA\u05E8.\u05D9\u05E9\u05E8\u05D0\u05DC"_s << QString()
            << QStringList{u"xn--4db2cf.xn--4dbrk0ce"_s};
        QTest::newRow("spaces only") << u" \t "_s << QString() << QStringList{};
    }
    void addingSites()
    {
        QFETCH(QString, typed);
        QFETCH(QString, problem);
        QFETCH(QStringList, added);
        SettingsFixture s(true);
        s.open();
        const QStringList before = s.config().blockedDomains;
        s.retype(s.view->domainField(), typed);
        QTest::keyClick(s.view->domainField(), Qt::Key_Return);
        s.settle();
        // Compares the whole list, so a new site has to go at the end and the existing ones must
        // keep their order.
        QCOMPARE(s.config().blockedDomains, before + added);
        QVERIFY(!s.gate.isOpen()); // adding never needs the phrase
        if (problem.isEmpty()) {
            // The field is emptied once an entry has been dealt with, even one that was already
            // blocked. Text that is blank after trimming counts as no entry and stays as typed.
            QCOMPARE(s.view->domainField()->text(), GoalInput::trimmed(typed).isEmpty() ? typed : QString());
            QVERIFY(s.view->notes(sitesCard).isEmpty());
            for (const QString &domain : added)
                QVERIFY(s.view->row(sitesCard, domain));
        } else {
            QCOMPARE(s.view->notes(sitesCard), QStringList{problem});
            // A refused text stays in the field, so that it can be corrected without typing it all
            // again.
            QCOMPARE(s.view->domainField()->text(), typed);
            // Corrected, and the field left: added, and the refusal gone.
            s.retype(s.view->domainField(), u"forum.example.net"_s);
            s.clickAway();
            QVERIFY(s.config().blockedDomains.contains(u"forum.example.net"_s));
            QVERIFY(s.view->notes(sitesCard).isEmpty());
        }
    }

    void warningSecondsStepWithinTheirRange()
    {
        SettingsFixture s;
        s.open();
        // The pointer is used through the whole test, so the window has to update this stepper in
        // place and not replace it when the configuration changes.
        Stepper *stepper = s.view->warningStepper();
        QCOMPARE(s.view->forceQuitText(), u"Force quit a blocked app after 10 seconds"_s);
        QTest::mouseClick(stepper, Qt::LeftButton, {}, stepper->upRect().center());
        QCOMPARE(s.config().warningSeconds, 11);
        QCOMPARE(s.view->forceQuitText(), u"Force quit a blocked app after 11 seconds"_s);
        // Eight clicks take 11 down to 3, the lower end; the other 52 must change nothing.
        for (int i = 0; i < 60; ++i)
            QTest::mouseClick(stepper, Qt::LeftButton, {}, stepper->downRect().center());
        QCOMPARE(s.config().warningSeconds, 3);
        // 57 clicks lead from 3 to 60, and the other 23 must change nothing.
        for (int i = 0; i < 80; ++i)
            QTest::mouseClick(stepper, Qt::LeftButton, {}, stepper->upRect().center());
        QCOMPARE(s.config().warningSeconds, 60);
        // A number from a file beyond the range steps back into it.
        s.f.config.update([](Config &c) { c.warningSeconds = 400; });
        QCOMPARE(s.view->forceQuitText(), u"Force quit a blocked app after 400 seconds"_s);
        // From 400 a plain step down would give 399, still out of range, so the result is brought
        // to the nearest end, 60.
        QTest::mouseClick(stepper, Qt::LeftButton, {}, stepper->downRect().center());
        QCOMPARE(s.config().warningSeconds, 60);
    }

    void aLongerWarningWaitsWhileBlocking()
    {
        SettingsFixture s(true);
        s.open();
        Stepper *stepper = s.view->warningStepper();
        const QString enforcement = u"Enforcement"_s;
        // A longer warning leaves a blocked app open for longer, so it loosens the block. Each
        // click counts on from the waiting value: 11, 12 and so on to 15. Counting from the 10 in
        // force would never get past 11.
        for (int i = 0; i < 5; ++i)
            QTest::mouseClick(stepper, Qt::LeftButton, {}, stepper->upRect().center());
        // Today's warning stays; the longer one is tomorrow's, and says so.
        QCOMPARE(s.config().warningSeconds, 10);
        QCOMPARE(s.config().pendingWarningSeconds, 15);
        QCOMPARE(s.view->forceQuitText(), u"Force quit a blocked app after 10 seconds"_s);
        QVERIFY(s.view->notes(enforcement).contains(u"The warning changes to 15 seconds tomorrow."_s));
        // A shorter one applies at once and cancels the wait.
        for (int i = 0; i < 8; ++i)
            QTest::mouseClick(stepper, Qt::LeftButton, {}, stepper->downRect().center());
        // Eight clicks down from the waiting 15 give 7. Counted from the 10 in force, they would
        // have run into the lower end at 3.
        QCOMPARE(s.config().warningSeconds, 7);
        QVERIFY(!s.config().pendingWarningSeconds);
        QVERIFY(!s.view->notes(enforcement).contains(u"The warning changes to 15 seconds tomorrow."_s));
    }

    void theAccountRow()
    {
        SettingsFixture s;
        s.open();
        const QString account = u"Quillstreak account"_s;
        QCOMPARE(s.view->card(account)->subtitle(),
                 std::optional(u"Until you sign in, Inkfence counts 0 words, so everything you block stays blocked."_s));
        s.press(u"Sign in to Quillstreak"_s);
        QCOMPARE(s.f.urls.opened.size(), 1);
        QVERIFY(!s.gate.isOpen());

        s.f.signInWithCounts(0, 0);
        s.settle();
        QCOMPARE(s.view->card(account)->subtitle(),
                 std::optional(u"Inkfence can see how many words you've written today. Nothing else."_s));
        // findChildren() also returns widgets that are still waiting to be deleted, so the exact
        // count depends on the settle() above.
        QCOMPARE(s.view->card(account)->findChildren<SymbolLabel *>().size(), 1);
        QVERIFY(!s.view->button(u"Sign in to Quillstreak"_s));
        const qsizetype sent = s.f.http.sent.size();
        s.press(u"Sign out"_s);
        QVERIFY(!s.gate.isOpen());
        QVERIFY(!s.f.status->isSignedIn());
        // Exactly one request follows, and the path checked next shows that it is the one that
        // revokes the token. Signing out thus ends the access at the service as well as here.
        QCOMPARE(s.f.http.sent.size(), sent + 1); // the token is revoked
        QVERIFY(s.f.http.sent.last().url.path().endsWith(u"focusRevokeToken"_s));
        QVERIFY(s.view->button(u"Sign in to Quillstreak"_s));
    }

    // As in the assistant: the account card says that no browser opened
    // the sign-in page, with the address, until the next Sign In.
    void noBrowserShowsTheAddress_data()
    {
        // The two ways to end up without a browser: the opening fails at once, or a program starts
        // and reports its failure later.
        QTest::addColumn<bool>("starts");
        QTest::newRow("no program to start") << false;
        QTest::newRow("the program gave up") << true;
    }
    void noBrowserShowsTheAddress()
    {
        QFETCH(bool, starts);
        SettingsFixture s;
        s.open();
        const QString account = u"Quillstreak account"_s;
        s.f.urls.starts = starts;
        s.press(u"Sign in to Quillstreak"_s);
        // When a program did start, the outcome comes through a stored callback, and calling it
        // with false reports the failure.
        if (starts)
            s.f.urls.settle.first()(false);
        s.settle();
        QVERIFY(s.view->notes(account).contains(NoBrowserNote::text()));
        checkNoBrowserNote(*s.view, s.f.urls.opened.first());
        WindowFixture::keepScreenshots(*s.view, u"settings-no-browser"_s);

        // This second attempt starts and has no outcome yet, so the old note must be gone until
        // the next failure is reported.
        s.f.urls.starts = true;
        s.press(u"Sign in to Quillstreak"_s);
        s.settle();
        QVERIFY(!s.view->notes(account).contains(NoBrowserNote::text()));
        s.f.urls.settle.last()(false);
        s.settle();
        QVERIFY(s.view->notes(account).contains(NoBrowserNote::text()));
        s.f.signInWithCounts(0, 0);
        s.settle();
        // Looks for the widget instead of the note's text: findChild() would also find a hidden
        // one, so after signing in it has to be destroyed, not just hidden.
        QVERIFY(!s.view->findChild<NoBrowserNote *>());
    }

    void aConfigurationChangedOnDiskMeetsTheRecordInForce()
    {
        SettingsFixture s(true);
        s.open();
        QFile file(s.f.config.filePath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The text breaks off inside the array, so it is not valid JSON, and its two zeros must
        // not reach the window or the next save.
        file.write("{\"goal\": 0, \"minutesGoal\": 0, \"blockedDomains\": [\"");
        file.close();
        s.retype(s.view->goalField(), u"0"_s);
        QTest::keyClick(s.view->goalField(), Qt::Key_Return);
        // Minutes are 0 in the record in memory too, so a word goal of 0 is refused exactly as it
        // would be with the file untouched.
        QVERIFY(s.view->notes(daily).contains(SettingsText::neitherGoal()));
        s.retype(s.view->domainField(), u"late.example.com"_s);
        QTest::keyClick(s.view->domainField(), Qt::Key_Return);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Parsing succeeds only if the save replaced the broken text as a whole. The goal of 500
        // then shows that the record in memory was written, with the new site added to it.
        const std::optional<Config> written = Config::fromJson(file.readAll());
        QVERIFY(written);
        QCOMPARE(written->goal, 500);
        QVERIFY(written->blockedDomains.contains(u"late.example.com"_s));
    }

    void theAccessCardListsTheReadableBrowsers()
    {
        SettingsFixture s;
        s.open();
        const auto lists = s.view->card(u"Browser access"_s)->findChildren<BrowserAccessList *>();
        QCOMPARE(lists.size(), 1);
        // The order counts here as well as the contents.
        QCOMPARE(lists.first()->listed(), (QStringList{chromium, firefox}));
        QCOMPARE(lists.first()->stateText(chromium), u"Open Chromium to check"_s); // looked when shown
    }
};

// QTEST_MAIN supplies main() with the application object that widgets need. The moc file is
// included below because the Q_OBJECT class is defined in a source file, and without it the class
// would lack its meta-object code at link time.
QTEST_MAIN(TestSettingsView)
#include "tst_settingsview.moc"
