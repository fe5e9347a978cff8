/*
 * Drives the quit guard over the fixture's status engine and a phrase gate, with a counter in
 * place of the callback that would end the app. A test asks to quit by one route, then checks the
 * counter and whether the phrase window is open. Rig serves the plain cases and can start blocking
 * later; UpdateRig wraps an idle Rig and adds an update controller, so blocking can begin before
 * or after a relaunch is granted.
 */
#include "../status/EngineFixture.h"
#include "../updates/FakeUpdater.h"
#include "phrase/NoPasteTextEdit.h"
#include "phrase/PhraseGate.h"
#include "shell/QuitGuard.h"
#include "updates/UpdateController.h"

#include <QAbstractButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The one way out while blocking: the phrase, or the system ending the session.
class TestQuitGuard : public QObject {
    Q_OBJECT

    struct Rig {
        // Order matters here: the gate takes references into the fixture, and the guard takes
        // both, so each must be built before its users and destroyed after them.
        EngineFixture f;
        PhraseGate gate{*f.status, f.config};
        int terminations = 0;
        QuitGuard guard{*f.status, gate, [this] { ++terminations; }};

        explicit Rig(bool blocking)
        {
            if (blocking)
                startBlocking();
        }

        void startBlocking()
        {
            f.startBlockingDay();
            f.http.answerWords(f.today(), 120);
        }

        // Types the sentence shown and presses Confirm.
        void confirmPhrase()
        {
            // A failed QVERIFY returns from this helper only. The test is marked as failed, but
            // its caller carries on with the next statement.
            QWidget *window = gate.window();
            QVERIFY(window);
            auto *input = window->findChild<NoPasteTextEdit *>();
            QVERIFY(input);
            // The sentence depends on the stage, both goals and today's counts, so it is built
            // from the live status at the moment of typing.
            const QString phrase = PhraseGate::sentence(f.status->stage(), f.status->goal(), f.status->todayWords(),
                                                        f.config.config().minutesGoal, f.status->todayMinutes(),
                                                        u"quitting Inkfence"_s);
            // Goes straight into the document, with no key or clipboard event involved.
            input->insertPlainText(phrase);
            for (auto *button : window->findChildren<QAbstractButton *>()) {
                if (button->text().compare(u"Confirm"_s, Qt::CaseInsensitive) == 0) {
                    QVERIFY(button->isEnabled());
                    button->click();
                    return;
                }
            }
            QFAIL("no Confirm button");
        }
    };

    // The guard beside an update controller whose service asks to end the
    // app to install.
    struct UpdateRig {
        Rig r{false};
        QTemporaryDir dir;
        QSettings settings{dir.filePath(u"Inkfence.conf"_s), QSettings::IniFormat};
        int notices = 0;
        // Must stay above updates. Declared after it, this null initialiser would wipe a pointer
        // that the factory had stored while the controller was being built.
        FakeUpdater *service = nullptr;
        UpdateController updates{UpdateController::Services{
            settings,
            {u"0.1.0"_s, u"0.1.0"_s, u"https://updates.example.com/feed.xml"_s,
             QString::fromLatin1(QByteArray(32, '\x07').toBase64())},
            [this] { return r.f.status->blocking(); },
            [this](UpdaterDelegate &delegate) {
                auto made = std::make_unique<FakeUpdater>(delegate);
                // Ownership leaves with the return value, so a plain pointer is kept for the tests
                // to reach the fake's delegate.
                service = made.get();
                return made;
            },
            [this] { ++notices; }}};
        // A second guard, sharing the gate and counter with r.guard but also told about updates.
        // Update tests must call this one.
        QuitGuard guard{*r.f.status, r.gate, [this] { ++r.terminations; }, &updates};
    };

private Q_SLOTS:
    void quitsAtOnceWhenNotBlocking()
    {
        Rig r(false);
        r.guard.quitWithPhrase();
        QCOMPARE(r.terminations, 1);
        QVERIFY(!r.gate.isOpen());
    }

    void blockingAsksForThePhrase()
    {
        Rig r(true);
        QVERIFY(r.f.status->blocking());
        r.guard.quitWithPhrase();
        QCOMPARE(r.terminations, 0);
        QVERIFY(r.gate.isOpen());
        r.gate.window()->close(); // cancelling keeps the app running
        QVERIFY(!r.gate.isOpen());
        QCOMPARE(r.terminations, 0);
        QVERIFY(!r.guard.allowQuit());

        // The cancelled attempt leaves nothing behind: a new request opens the gate again, and
        // only the confirmed phrase raises the counter from 0 to 1.
        r.guard.quitWithPhrase();
        r.confirmPhrase();
        QCOMPARE(r.terminations, 1);
        QVERIFY(r.guard.allowQuit());
    }

    void systemRequestWhileBlockingOpensThePhrase()
    {
        Rig r(true);
        QVERIFY(!r.guard.shouldTerminate());
        QVERIFY(r.gate.isOpen());
        // A further request while the window is already open doesn't get through either.
        r.guard.requestTermination();
        QCOMPARE(r.terminations, 0);
    }

    void sessionEndLetsTheQuitThrough()
    {
        Rig r(true);
        // powerOff by itself ends nothing. It only lifts the rule, so the count of 1 below comes
        // from the request that follows.
        r.guard.powerOff();
        r.guard.requestTermination();
        QCOMPARE(r.terminations, 1);
        QVERIFY(!r.gate.isOpen());
    }

    // Granted while free, the update's relaunch ends the app; if blocking
    // began in between, the notice says why it waits, no phrase is asked,
    // and the app keeps running.
    void anUpdateWaitingToInstall_data()
    {
        QTest::addColumn<bool>("blockingSince");
        QTest::addColumn<bool>("terminated");
        QTest::addColumn<int>("notices");
        QTest::newRow("still free") << false << true << 0;
        QTest::newRow("blocking since") << true << false << 1;
    }
    void anUpdateWaitingToInstall()
    {
        QFETCH(bool, blockingSince);
        QFETCH(bool, terminated);
        QFETCH(int, notices);
        UpdateRig u;
        u.updates.start();
        QVERIFY(u.service);
        QVERIFY(u.service->delegate.mayRelaunch());
        QVERIFY(u.updates.updateTerminationPending());
        // Blocking starts after the grant, so the controller still has a termination pending when
        // the guard is asked.
        if (blockingSince)
            u.r.startBlocking();
        QCOMPARE(u.r.f.status->blocking(), blockingSince);
        QCOMPARE(u.guard.requestTermination(), terminated);
        QCOMPARE(u.r.terminations, terminated ? 1 : 0);
        QCOMPARE(u.notices, notices);
        QVERIFY(!u.r.gate.isOpen());
    }

    // A relaunch asked while blocking is refused; the quit rule then asks
    // for the phrase as for any other quit.
    void anUpdateRefusedWhileBlockingLeavesTheUsualRule()
    {
        UpdateRig u;
        u.updates.start();
        u.r.startBlocking();
        QVERIFY(!u.service->delegate.mayRelaunch());
        // The refusal itself gives this notice, since the guard hasn't been asked yet.
        QCOMPARE(u.notices, 1);
        QVERIFY(!u.updates.updateTerminationPending());
        QVERIFY(!u.guard.requestTermination());
        QVERIFY(u.r.gate.isOpen());
        QCOMPARE(u.r.terminations, 0);
    }
};

QTEST_MAIN(TestQuitGuard)
#include "tst_quitguard.moc"
