/*
 * Checks the tray title and menu against text written out in full for each state of the engine.
 * The table test brings the fixture into a named state, builds a StatusMenu on it and compares the
 * title and the flattened menu. The other two tests move a fake clock to see labels change in
 * place, and trigger items to see that they come out as signals.
 */
#include "../status/EngineFixture.h"
#include "shell/StatusMenu.h"

#include <QAction>
#include <QMenu>
#include <QTest>

using namespace Qt::StringLiterals;
// Lets StatusTitle be used as a column of test data.
Q_DECLARE_METATYPE(StatusTitle)

namespace {

// The menu as lines: "---" for a separator, "(i) " before information lines,
// " [Ctrl+S]" after a key.
QStringList lines(QMenu *menu)
{
    QStringList out;
    for (QAction *a : menu->actions()) {
        if (a->isSeparator()) {
            out << u"---"_s;
            continue;
        }
        QString line = a->text();
        // The mark stands for any disabled action, so Settings and Set Up carry it here as well as
        // the plain information lines.
        if (!a->isEnabled())
            line.prepend(u"(i) "_s);
        if (!a->shortcut().isEmpty())
            line += u" ["_s + a->shortcut().toString() + u"]"_s;
        out << line;
    }
    return out;
}

// The lines shared by every state, up to the last separator. Quit isn't among them because its
// label varies: it has an ellipsis while blocking or during a sprint, and none otherwise.
const QStringList tail{u"Open Quillstreak"_s, u"(i) Settings\u2026 [Ctrl+,]"_s, u"---"_s};

} // namespace

class TestStatusMenu : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void states_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<StatusTitle>("title");
        QTest::addColumn<QStringList>("menu");
        QTest::newRow("first launch")
            << u"new"_s << StatusTitle{u"square.and.pencil"_s, u" Set up"_s}
            << (QStringList{u"(i) Inkfence isn't set up yet"_s, u"(i) Set Up Inkfence\u2026"_s, u"---"_s,
                            u"Sign in to Quillstreak\u2026"_s}
                + tail + QStringList{u"Quit Inkfence [Ctrl+Q]"_s});
        // The server answers 120 words here too, but with nothing blocked neither the title nor
        // the menu shows them.
        QTest::newRow("off today")
            << u"off"_s << StatusTitle{u"square.and.pencil"_s, QString()}
            << (QStringList{u"(i) Off today: nothing is blocked"_s, u"Start Blocking Until 500 words [Ctrl+S]"_s,
                            u"---"_s, u"Start a Sprint\u2026"_s, u"---"_s}
                + tail + QStringList{u"Quit Inkfence [Ctrl+Q]"_s});
        // 120 of 500 words are written and the minutes goal is 20, so the title counts words and
        // the menu names the minutes as what comes next.
        QTest::newRow("blocking, words then minutes")
            << u"blocking"_s << StatusTitle{u"lock.fill"_s, u" 120/500"_s}
            << (QStringList{u"(i) 120 / 500 words today \u00b7 then 20 minutes"_s,
                            u"(i) Blocking until the goal or midnight"_s, u"Stop Blocking Today\u2026"_s, u"---"_s,
                            u"Start a Sprint\u2026"_s, u"---"_s, u"Refresh Now \u00b7 next in 1m [Ctrl+R]"_s}
                + tail + QStringList{u"Quit Inkfence\u2026 [Ctrl+Q]"_s});
        // 612 words pass the goal of 500: the title drops the goal, the Stop line goes, and the
        // next check waits until midnight.
        QTest::newRow("goal met")
            << u"met"_s << StatusTitle{u"checkmark.seal.fill"_s, u" 612"_s}
            << (QStringList{u"(i) Goal met: 500 words today"_s, u"---"_s, u"Start a Sprint\u2026"_s, u"---"_s,
                            u"Refresh Now \u00b7 next at 12:00 AM [Ctrl+R]"_s}
                + tail + QStringList{u"Quit Inkfence [Ctrl+Q]"_s});
        // This state saves no token, which is why the Sign in line appears and Refresh doesn't.
        QTest::newRow("clock sprint")
            << u"sprint"_s << StatusTitle{u"timer"_s, u" 25:00"_s}
            << (QStringList{u"(i) Off today: nothing is blocked"_s, u"Start Blocking Until 500 words [Ctrl+S]"_s,
                            u"---"_s, u"(i) Sprint: 25:00 left"_s, u"Stop Sprint\u2026"_s, u"---"_s,
                            u"Sign in to Quillstreak\u2026"_s}
                + tail + QStringList{u"Quit Inkfence\u2026 [Ctrl+Q]"_s});
        // Two different numbers look alike here: 0/500 is the words goal, while "answered 500" is
        // the HTTP status the fake server returns.
        QTest::newRow("failed check, Always on")
            << u"error"_s << StatusTitle{u"lock.fill"_s, u" 0/500"_s}
            << (QStringList{u"(i) 0 / 500 words today"_s, u"(i) Blocking (Always on)"_s,
                            u"(i) \u26a0\ufe0e Quillstreak answered 500."_s, u"Stop Blocking Today\u2026"_s, u"---"_s,
                            u"Start a Sprint\u2026"_s, u"---"_s, u"Refresh Now \u00b7 next in 1m [Ctrl+R]"_s}
                + tail + QStringList{u"Quit Inkfence\u2026 [Ctrl+Q]"_s});
        // The goal drops from 500 to 300, and a lower goal waits for the next day. Setup is never
        // completed in this state, so the title still says so.
        QTest::newRow("lowered goal waiting, before setup")
            << u"pending"_s << StatusTitle{u"square.and.pencil"_s, u" Set up"_s}
            << (QStringList{u"(i) Inkfence isn't set up yet"_s, u"(i) Set Up Inkfence\u2026"_s,
                            u"(i) Words goal changes to 300 tomorrow"_s, u"---"_s, u"Sign in to Quillstreak\u2026"_s}
                + tail + QStringList{u"Quit Inkfence [Ctrl+Q]"_s});
    }
    void states()
    {
        QFETCH(QString, state);
        QFETCH(StatusTitle, title);
        QFETCH(QStringList, menu);
        // The "12:00 AM" in the goal met row depends on the locale, so it is fixed whatever the
        // machine uses.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

        EngineFixture f;
        if (state == "pending"_L1) {
            // "new" matches neither branch, so it leaves the fixture exactly as built.
            QVERIFY(f.config.setGoal(300, false));
        } else if (state != "new"_L1) {
            f.config.update([&](Config &c) {
                c.setupComplete = true;
                c.minutesGoal = state == "blocking"_L1 ? 20 : 0;
                c.blocking.alwaysOn = state == "error"_L1;
            });
            // The error state is left out because Always on blocks without a start for the day.
            if (state == "blocking"_L1 || state == "met"_L1)
                f.config.startToday();
            if (state == "sprint"_L1) {
                f.status->startSprintMinutes(25);
            } else {
                // The account is saved before the engine starts, and the server's answer comes
                // last, after the pump.
                f.tokens.save(EngineFixture::token(), FocusServer::production());
                f.status->start();
                f.pump();
                if (state == "error"_L1)
                    f.http.answerStatus(500);
                else
                    f.http.answerWords(f.today(), state == "met"_L1 ? 612 : 120);
            }
        }
        // Built only once the state is complete, so the title and the menu describe the same
        // moment.
        StatusMenu statusMenu(*f.status, f.config, f.clock);
        QCOMPARE(statusMenu.title(), title);
        QCOMPARE(lines(statusMenu.rebuild()), menu);
    }

    void sprintLineAndRefreshTitleFollowTheClock()
    {
        EngineFixture f;
        f.startBlockingDay();
        f.http.answerWords(f.today(), 10);
        f.status->startSprintMinutes(25);
        StatusMenu statusMenu(*f.status, f.config, f.clock);
        statusMenu.rebuild();
        QCOMPARE(statusMenu.sprintItem()->text(), u"Sprint: 25:00 left"_s);
        // The clock counts milliseconds, so 25:00 becomes 24:59. There is no second rebuild: the
        // update call rewrites the existing item.
        f.clock.advance(1000);
        statusMenu.updateSprintTitle();
        QCOMPARE(statusMenu.sprintItem()->text(), u"Sprint: 24:59 left"_s);

        // The sprint's start asked for a check inside the minimum interval.
        statusMenu.updateRefreshTitle();
        // One second has already passed, so 14 left means the wait was 15 when the sprint began.
        // Two more seconds bring it to 12.
        QCOMPARE(statusMenu.refreshItem()->text(), u"Refreshing in 14s\u2026"_s);
        f.clock.advance(2000);
        statusMenu.updateRefreshTitle();
        QCOMPARE(statusMenu.refreshItem()->text(), u"Refreshing in 12s\u2026"_s);
    }

    void commandsLeaveThroughSignals()
    {
        EngineFixture f;
        f.startBlockingDay();
        f.http.answerWords(f.today(), 10);
        StatusMenu statusMenu(*f.status, f.config, f.clock);
        QMenu *menu = statusMenu.rebuild();
        int stops = 0;
        int quits = 0;
        connect(&statusMenu, &StatusMenu::stopTodayRequested, this, [&] { ++stops; });
        connect(&statusMenu, &StatusMenu::quitRequested, this, [&] { ++quits; });
        // Items are found by their exact text, including the ellipsis Quit has while blocking. A
        // changed label would trigger nothing and leave its counter at 0.
        for (QAction *a : menu->actions()) {
            if (a->text() == u"Stop Blocking Today\u2026"_s || a->text() == u"Quit Inkfence\u2026"_s)
                a->trigger();
        }
        // One signal for each item: the menu only reports the wish, and acting on it is left to
        // whoever is connected.
        QCOMPARE(stops, 1);
        QCOMPARE(quits, 1);
    }
};

QTEST_MAIN(TestStatusMenu)
#include "tst_statusmenu.moc"
