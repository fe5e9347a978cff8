#include "../status/EngineFixture.h"
#include "phrase/NoPasteTextEdit.h"
#include "phrase/PhraseGate.h"
#include "shell/QuitGuard.h"

#include <QAbstractButton>
#include <QTest>

using namespace Qt::StringLiterals;

// The one way out while blocking: the phrase, or the system ending the session.
class TestQuitGuard : public QObject {
    Q_OBJECT

    struct Rig {
        EngineFixture f;
        PhraseGate gate{*f.status, f.config};
        int terminations = 0;
        QuitGuard guard{*f.status, gate, [this] { ++terminations; }};

        explicit Rig(bool blocking)
        {
            if (blocking) {
                f.startBlockingDay();
                f.http.answerWords(f.today(), 120);
            }
        }

        // Types the sentence shown and presses Confirm.
        void confirmPhrase()
        {
            QWidget *window = gate.window();
            QVERIFY(window);
            auto *input = window->findChild<NoPasteTextEdit *>();
            QVERIFY(input);
            const QString phrase = PhraseGate::sentence(f.status->stage(), f.status->goal(), f.status->todayWords(),
                                                        f.config.config().minutesGoal, f.status->todayMinutes(),
                                                        u"quitting Inkfence"_s);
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
        r.guard.requestTermination();
        QCOMPARE(r.terminations, 0);
    }

    void sessionEndLetsTheQuitThrough()
    {
        Rig r(true);
        r.guard.powerOff();
        r.guard.requestTermination();
        QCOMPARE(r.terminations, 1);
        QVERIFY(!r.gate.isOpen());
    }
};

QTEST_MAIN(TestQuitGuard)
#include "tst_quitguard.moc"
