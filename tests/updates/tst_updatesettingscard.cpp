/*
 * Puts the settings window over an update controller with a fake service and checks what its
 * Updates card shows and allows. CardFixture turns the name of a state into a prepared world and
 * builds the view last, so the card first appears with that state in place. The table test covers
 * how the card looks in each state. The tests after it act on the card, the service or blocking
 * while the window is open and check that the others follow.
 */
#include "ControllerFixture.h"
#include "WindowFixture.h"
#include "phrase/PhraseGate.h"
#include "updates/UpdateSettingsCard.h"
#include "windows/SettingsView.h"
#include "kit/Note.h"
#include "kit/ScrollArea.h"

#include <QCheckBox>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The card's exact wording. The first note goes with every configured state in which nothing
// blocks, and the second only with blocking.
const QString freeNote = u"Updates install only when you choose."_s;
const QString blockingNote =
    u"Finish your goal or sprint to update. Updates will be available here when blocking ends."_s;

// The settings window with its Updates card over a controller and a fake
// service, in a world where blocking is the status engine's.
struct CardFixture : WindowFixture {
    // States are plain names compared one by one. A name that matches no branch, as "idle" does,
    // gives a configured controller with nothing special going on, so a misspelt state would
    // quietly be tested as idle.
    explicit CardFixture(const QString &state)
        : updates(state == "unconfigured"_L1 ? BuildInfo{u"0.1.0"_s, u"7"_s, {}, {}}
                                             : BuildInfo{u"0.1.0"_s, u"7"_s, ControllerFixture::configured().feed,
                                                         ControllerFixture::key()})
    {
        f.config.update([](Config &c) { c.setupComplete = true; });
        if (state != "no controller"_L1)
            updates.controller->start();
        if (state == "blocking"_L1) {
            f.startBlockingDay();
            f.http.answerWords(f.today(), 10);
        }
        // Blocking gets a known update as well. Its button therefore reads "View update 0.2…" yet
        // is disabled, which shows that blocking disables it and not the lack of an update.
        if (state == "update known"_L1 || state == "blocking"_L1)
            updates.fake->delegate.foundValidUpdate(ControllerFixture::release(u"0.2.0"_s, u"0.2"_s));
        if (state == "service busy"_L1)
            updates.fake->reportCanCheck(false);
        if (state == "automatic"_L1)
            updates.fake->setAutomaticChecks(true);
        // Without a controller the view gets a null pointer, and the card must cope with that.
        view = std::make_unique<SettingsView>(SettingsView::Services{
            services(), gate, [] {}, state == "no controller"_L1 ? nullptr : updates.controller.get()});
        view->show();
        QCoreApplication::sendPostedEvents();
    }
    UpdateSettingsCard *card() const { return view->updateSettingsCard(); }

    // Members are destroyed in reverse order, so the view goes first, while the controller and the
    // gate it was given still exist. Keep the view declared last.
    ControllerFixture updates;
    PhraseGate gate{*f.status, f.config};
    std::unique_ptr<SettingsView> view;
};

} // namespace

// The settings window's last card, in each state the update controller
// and blocking can put it in.
class TestUpdateSettingsCard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void states_data()
    {
        QTest::addColumn<QString>("state");
        // When this is set, the test ends after checking that the controls are hidden, so the
        // button, enabled, automatic and note columns have no effect in such rows.
        QTest::addColumn<QString>("unavailable"); // empty: configured
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<QString>("note");
        QTest::newRow("no controller") << u"no controller"_s << u"Updates are unavailable."_s << QString() << false
                                       << false << QString();
        QTest::newRow("unconfigured") << u"unconfigured"_s << u"Updates are not configured in this local build."_s
                                      << QString() << false << false << QString();
        QTest::newRow("idle") << u"idle"_s << QString() << u"Check for Updates\u2026"_s << true << false << freeNote;
        QTest::newRow("update known") << u"update known"_s << QString() << u"View update 0.2\u2026"_s << true << false
                                      << freeNote;
        QTest::newRow("blocking") << u"blocking"_s << QString() << u"View update 0.2\u2026"_s << false << false
                                  << blockingNote;
        // A busy service disables the button but leaves its label and the ordinary note alone;
        // only blocking changes the note.
        QTest::newRow("service busy") << u"service busy"_s << QString() << u"Check for Updates\u2026"_s << false
                                      << false << freeNote;
        QTest::newRow("automatic checks") << u"automatic"_s << QString() << u"Check for Updates\u2026"_s << true << true
                                          << freeNote;
    }
    void states()
    {
        QFETCH(QString, state);
        QFETCH(QString, unavailable);
        QFETCH(QString, button);
        QFETCH(bool, enabled);
        QFETCH(bool, automatic);
        QFETCH(QString, note);
        CardFixture c(state);
        UpdateSettingsCard *card = c.card();
        QVERIFY(card);
        QCOMPARE(card->title(), u"Updates"_s);
        // With a controller the version comes from the fixture's build info, where 0.1.0 and 7
        // become "Version 0.1.0 (7)". Without one the card falls back to the values compiled into
        // the program.
        QCOMPARE(card->subtitle(), std::optional<QString>(state == "no controller"_L1
                                                              ? BuildInfo::compiled().versionLabel()
                                                              : u"Version 0.1.0 (7)"_s));
        // The last card of the window.
        auto *cards = qobject_cast<QVBoxLayout *>(c.view->scrollArea()->widget()->layout());
        QVERIFY(cards);
        // The layout ends with one item that is not a card, so the last card is the second to last
        // item. Adding anything after the cards means changing this index.
        QCOMPARE(cards->itemAt(cards->count() - 2)->widget(), card);
        if (!unavailable.isEmpty()) {
            QCOMPARE(c.view->notes(u"Updates"_s), QStringList{unavailable});
            // Asks whether the control is shown within its card, so the answer does not depend on
            // the state of the window around it.
            QVERIFY(!card->automaticToggle()->isVisibleTo(card));
            QVERIFY(!card->checkButton()->isVisibleTo(card));
            return;
        }
        QVERIFY(card->automaticToggle()->isVisibleTo(card));
        QCOMPARE(card->automaticToggle()->text(), u"Automatically check for updates"_s);
        QCOMPARE(card->automaticToggle()->isChecked(), automatic);
        QVERIFY(card->checkButton()->isVisibleTo(card));
        QCOMPARE(card->checkButton()->text(), button);
        QCOMPARE(card->checkButton()->isEnabled(), enabled);
        QCOMPARE(c.view->notes(u"Updates"_s), QStringList{note});
    }

    void theButtonChecks()
    {
        CardFixture c(u"update known"_s);
        QTest::mouseClick(c.card()->checkButton(), Qt::LeftButton);
        // The button's label speaks of viewing the known update, but a click still goes to the
        // service as a single check.
        QCOMPARE(c.updates.fake->checks, 1);
    }

    void theSwitchSetsTheServicesOwnSetting()
    {
        CardFixture c(u"idle"_s);
        QCheckBox *toggle = c.card()->automaticToggle();
        // A checkbox ticks itself when clicked, so its own state proves little; the service's
        // setting is checked first for that reason.
        toggle->click();
        QVERIFY(c.updates.fake->automaticChecks());
        QVERIFY(toggle->isChecked());
        // The service reports its own changes, and the card follows.
        c.updates.fake->setAutomaticChecks(false);
        QVERIFY(!toggle->isChecked());
    }

    void theSwitchShowsWhatTheServiceHolds()
    {
        // The switch is hidden in this state, but click() does not need a visible widget, so the
        // test still reaches it.
        CardFixture c(u"unconfigured"_s);
        // Without a service, nothing can be turned on.
        c.card()->automaticToggle()->click();
        QVERIFY(!c.card()->automaticToggle()->isChecked());
    }

    void blockingEndsAndTheButtonReturns()
    {
        CardFixture c(u"blocking"_s);
        // Confirms the starting point; without it the test would pass even if blocking had never
        // disabled the button.
        QVERIFY(!c.card()->checkButton()->isEnabled());
        // Ends blocking in the configuration, then has the status announced so that listeners look
        // again. The open card must change by itself, as the view is not rebuilt.
        c.f.config.stopToday();
        c.f.status->announce();
        QVERIFY(c.card()->checkButton()->isEnabled());
        QCOMPARE(c.view->notes(u"Updates"_s), QStringList{freeNote});
    }
};

// Widgets need a full application object, so the variant without a GUI will not do here.
QTEST_MAIN(TestUpdateSettingsCard)
#include "tst_updatesettingscard.moc"
