/*
 * Tests the floating warning panel: how long a notice stays, what its card shows and where its
 * window lies. Each test calls show() on a WarningPanel with a PanelContent and a number of
 * seconds, then reads the card or the window geometry. Progress comes from the fixture's status,
 * so goals and counts have to be set before show(). Time moves through advance(), and a fake
 * window system decides whether a compositor runs and records the input region; the last test uses
 * the Linux one instead.
 */
#include "EngineFixture.h"
#include "FakeWindowSystem.h"
#include "enforcement/WarningCard.h"
#include "enforcement/WarningPanel.h"
#include "platform/linux/gui/XcbWindowSystem.h"
#include "kit/BarView.h"
#include "kit/KPIView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScreen>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The countdown is separate from the time given to show(): with 5 here and 7 there, the card stays
// two more seconds at 0s. Passing nullopt makes a notice without a countdown.
PanelContent appWarning(const QString &title, std::optional<int> countdown = 5)
{
    PanelContent c;
    c.icon = u"lock.fill"_s;
    c.tint = ThemeColor::Secondary;
    c.title = title;
    c.subtitle = u"It will be quit when the countdown ends."_s;
    c.countdown = countdown;
    c.showProgress = true;
    return c;
}

// A day with a words goal of `target` and `done` words written.
void wordsDay(EngineFixture &f, Count done, Count target)
{
    // With a minutes goal of 0, the words goal is the one that the card's figures are about.
    f.config.update([&](Config &c) {
        c.setupComplete = true;
        c.goal = target;
        c.minutesGoal = 0;
    });
    f.config.startToday();
    f.signInWithCounts(done, 0);
}

// Members are built in this order and destroyed in reverse. The panel is built from the fixture's
// parts and the window system, so it has to stay last.
struct Panel {
    EngineFixture f;
    FakeWindowSystem windows;
    WarningPanel panel{*f.status, f.urls, f.scheduler, windows};
};

} // namespace

class TestWarningPanel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The figures are compared as text, such as 1,000 with its comma, so the locale must not
    // depend on the machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void newerNoticeReplacesAndOwnsItsTime()
    {
        Panel p;
        p.panel.show(appWarning(u"First"_s), 7);
        QVERIFY(p.panel.isShowing());
        p.f.advance(1000);
        QCOMPARE(p.panel.card()->countdownText(), u"4s"_s);

        // Shown at 1000 ms, this notice counts down until 6000 and closes at 8000. The first one
        // would have closed at 7000, and its leftover timer must not take this card with it.
        p.panel.show(appWarning(u"Second"_s), 7);
        QCOMPARE(p.panel.card()->content().title, u"Second"_s);
        QCOMPARE(p.panel.card()->countdownText(), u"5s"_s);

        p.f.advance(5000); // the countdown has run out; the card stays with 0s
        QVERIFY(p.panel.isShowing());
        QCOMPARE(p.panel.card()->countdownText(), u"0s"_s);
        p.f.advance(1000); // the first notice's time is up: not its panel any more
        QVERIFY(p.panel.isShowing());
        QCOMPARE(p.panel.card()->countdownText(), u"0s"_s);
        p.f.advance(999);
        QVERIFY(p.panel.isShowing());
        p.f.advance(1); // the second notice's own time
        QVERIFY(!p.panel.isShowing());
    }

    void noCountdownMeansNoTextAndNoBar()
    {
        Panel p;
        p.panel.show(appWarning(u"Blocked"_s, 3), 5);
        const int withBar = p.panel.card()->height();
        QVERIFY(!p.panel.card()->countdownText().isEmpty());

        p.panel.show(appWarning(u"Blocked"_s, std::nullopt), 5);
        QCOMPARE(p.panel.card()->countdownText(), QString());
        // Title and subtitle are the same in both notices, so the bar is the only thing that can
        // change the height.
        QCOMPARE(p.panel.card()->height(), withBar - WarningCard::timerBarHeight);
        p.f.advance(3000);
        QCOMPARE(p.panel.card()->countdownText(), QString());
    }

    void figures_data()
    {
        QTest::addColumn<Count>("done");
        QTest::addColumn<Count>("target");
        QTest::addColumn<QStringList>("values"); // done, target, left
        QTest::addColumn<QString>("percent");
        QTest::addColumn<qreal>("bar");
        // The percentage is rounded to the nearest whole number: 333 of 1000 is 33.3 and gives 33,
        // 1 of 200 is 0.5 and gives 1. The bar follows the rounded figure, so it stands at 0.01
        // for the latter and not at 0.005.
        QTest::newRow("a third, rounded down") << Count(333) << Count(1000) << QStringList{u"333"_s, u"1,000"_s, u"667"_s}
                                               << u"33%"_s << 0.33;
        QTest::newRow("half a percent rounds up") << Count(1) << Count(200) << QStringList{u"1"_s, u"200"_s, u"199"_s}
                                                  << u"1%"_s << 0.01;
        // 1200 of 1000 would be 120 percent; text and bar both stop at 100, and the figure for
        // what is left turns into a word instead of -200.
        QTest::newRow("past the goal") << Count(1200) << Count(1000)
                                       << QStringList{u"1,200"_s, u"1,000"_s, u"Done"_s} << u"100%"_s << 1.0;
        // A target of 0 must not be divided by. Nothing is left to write, hence Done, although the
        // percentage stays at 0.
        QTest::newRow("no goal at all") << Count(0) << Count(0) << QStringList{u"0"_s, u"0"_s, u"Done"_s} << u"0%"_s
                                        << 0.0;
    }
    void figures()
    {
        QFETCH(Count, done);
        QFETCH(Count, target);
        QFETCH(QStringList, values);
        QFETCH(QString, percent);
        QFETCH(qreal, bar);

        Panel p;
        wordsDay(p.f, done, target);
        p.panel.show(appWarning(u"Blocked"_s), 7);
        const WarningCard *card = p.panel.card();
        QVERIFY(card->showsProgress());
        QStringList shown;
        for (const KPIView *kpi : card->figures())
            shown << kpi->value();
        QCOMPARE(shown, values);
        QVERIFY(card->figures().last()->highlight());
        QCOMPARE(card->percentText(), percent);
        QCOMPARE(card->findChild<BarView *>()->fraction(), bar);
    }

    void progressBox_data()
    {
        QTest::addColumn<bool>("showProgress");
        QTest::addColumn<bool>("clockSprint"); // a clock sprint has no figures
        QTest::addColumn<bool>("box");
        QTest::addColumn<bool>("otherLine");
        // The box needs both the request in the content and figures from the status; the line
        // about the other goal comes and goes with it.
        QTest::newRow("asked for and known") << true << false << true << true;
        QTest::newRow("not asked for") << false << false << false << false;
        QTest::newRow("asked for, none known") << true << true << false << false;
    }
    void progressBox()
    {
        QFETCH(bool, showProgress);
        QFETCH(bool, clockSprint);
        QFETCH(bool, box);
        QFETCH(bool, otherLine);

        Panel p;
        p.f.config.update([](Config &c) {
            // Both goals are set, words and minutes, so that there is another goal for the extra
            // line to speak of.
            c.setupComplete = true;
            c.goal = 500;
            c.minutesGoal = 20;
        });
        p.f.config.startToday();
        p.f.signInWithCounts(100, 5);
        if (clockSprint)
            p.f.status->startSprintMinutes(25);
        PanelContent content = appWarning(u"Blocked"_s);
        content.showProgress = showProgress;
        p.panel.show(content, 7);
        QCOMPARE(p.panel.card()->showsProgress(), box);
        QCOMPARE(p.panel.card()->otherLineText().has_value(), otherLine);
        // The optionals are dereferenced only in the row that expects a line; the comparison above
        // has already ended the test if the card has none.
        if (otherLine)
            QCOMPARE(*p.panel.card()->otherLineText(), *p.f.status->otherGoalLine());
    }

    void progressIsASnapshot()
    {
        Panel p;
        wordsDay(p.f, 100, 500);
        p.panel.show(appWarning(u"Blocked"_s), 7);
        // A clock sprint has no figures, so a card that followed the status would lose its 100
        // here.
        p.f.status->startSprintMinutes(25); // progress changes while the notice shows
        QCOMPARE(p.panel.card()->figures().first()->value(), u"100"_s);
    }

    void buttons_data()
    {
        QTest::addColumn<bool>("write");
        QTest::newRow("Dismiss") << false;
        QTest::newRow("Open Quillstreak") << true;
    }
    void buttons()
    {
        QFETCH(bool, write);
        Panel p;
        p.panel.show(appWarning(u"Blocked"_s), 7);
        WarningCard *card = p.panel.card();
        QTest::mouseClick(write ? card->writeButton() : card->dismissButton(), Qt::LeftButton);
        QVERIFY(!p.panel.isShowing());
        // Either button closes the panel, but only the write button opens an address, and exactly
        // once.
        QCOMPARE(p.f.urls.opened, write ? QList<QUrl>{p.f.status->server().studio} : QList<QUrl>{});
    }

    void windowOrigin_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<int>("margin");
        QTest::newRow("whole screen") << QRect(0, 0, 800, 600) << WarningPanel::margin;
        QTest::newRow("panel at the top, dock on the right") << QRect(0, 32, 1850, 1048) << WarningPanel::margin;
        // Negative coordinates: the available area ends at x = 0, so the card's right edge has to
        // come out at -16 and its top at 108.
        QTest::newRow("second screen to the left") << QRect(-1280, 100, 1280, 900) << WarningPanel::margin;
        QTest::newRow("no margin") << QRect(0, 32, 1850, 1048) << 0;
    }
    void windowOrigin()
    {
        QFETCH(QRect, available);
        QFETCH(int, margin);
        const QSize window(WarningCard::cardWidth + 2 * margin, 250);
        const QPoint origin = WarningPanel::windowOrigin(available, window, margin);
        const QRect card(origin + QPoint(margin, margin), QSize(WarningCard::cardWidth, 10));
        // The sum is used because QRect::right() is one less than x + width. The card's place does
        // not depend on the margin; the window's origin moves out by the margin instead, so for an
        // area starting at y = 32 the card is at 40 either way.
        QCOMPARE(card.x() + card.width(), available.x() + available.width() - 16);
        QCOMPARE(card.y(), available.y() + 8);
    }

    // Whether a compositor runs is asked at every notice: it may start or
    // stop while the panel lives.
    void placedForTheCompositor_data()
    {
        QTest::addColumn<bool>("before");
        QTest::addColumn<bool>("now");
        QTest::newRow("composited") << true << true;
        QTest::newRow("no compositor") << false << false;
        QTest::newRow("compositor stopped") << true << false;
        QTest::newRow("compositor started") << false << true;
    }
    void placedForTheCompositor()
    {
        QFETCH(bool, before);
        QFETCH(bool, now);
        Panel p;
        p.windows.composited = before;
        p.panel.show(appWarning(u"First"_s), 7);
        // Changed between two notices on the same panel, so an answer kept from the first show()
        // would give the wrong margin in the last two rows.
        p.windows.composited = now;
        p.panel.show(appWarning(u"Second"_s), 7);
        QVERIFY(QTest::qWaitForWindowExposed(p.panel.window()));

        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect card = p.panel.cardGeometry();
        QCOMPARE(card.width(), WarningCard::cardWidth);
        QCOMPARE(card.x() + card.width(), available.x() + available.width() - 16);
        QCOMPARE(card.y(), available.y() + 8);
        const int m = now ? WarningPanel::margin : 0;
        QCOMPARE(p.panel.window()->geometry(), card.marginsAdded(QMargins(m, m, m, m)));
        // The region is in window coordinates and covers the card alone, so with a margin it
        // starts at (m, m) and leaves the surrounding strip out.
        QCOMPARE(p.windows.inputRegions.value(p.panel.window()), QRect(QPoint(m, m), card.size()));
    }

    // Off X11 the Linux window system has no server to ask: it must leave the
    // panel as it is, with its margin.
    void linuxWindowSystemOffX11()
    {
        EngineFixture f;
        XcbWindowSystem windows;
        // With no server to ask, the answer is that a compositor runs; this is what makes the
        // panel keep its margin below.
        QVERIFY(windows.compositing());
        WarningPanel panel{*f.status, f.urls, f.scheduler, windows};
        panel.show(appWarning(u"Blocked"_s), 7);
        QVERIFY(QTest::qWaitForWindowExposed(panel.window()));
        const int m = WarningPanel::margin;
        QCOMPARE(panel.window()->geometry(), panel.cardGeometry().marginsAdded(QMargins(m, m, m, m)));
    }
};

QTEST_MAIN(TestWarningPanel)
#include "tst_warningpanel.moc"
