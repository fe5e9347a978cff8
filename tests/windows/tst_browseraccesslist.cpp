/*
 * Tests the list that shows which browsers Inkfence may read, over a fake desktop, fake extensions
 * and a clock moved by hand. ListFixture builds the fakes and the list; a test sets which browsers
 * run and what their extensions report, shows the list, presses row buttons and reads the rows
 * back. Changes put straight into the fakes' containers stay unseen until the list looks again:
 * when it is shown, when the application becomes active, or when a timer on the virtual scheduler
 * runs out after advance().
 */
#include "FakeBrowserExtensions.h"
#include "FakeWorkspace.h"
#include "LayoutFaults.h"
#include "VirtualScheduler.h"
#include "windows/BrowserAccessList.h"
#include "kit/Buttons.h"
#include "kit/SymbolText.h"
#include "kit/WrappedText.h"

#include <QGuiApplication>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

using State = BrowserAccess::State;
using Link = BrowserExtensions::Link;

Q_DECLARE_METATYPE(BrowserExtensions::Link)

namespace {

const QString chrome = u"com.google.Chrome"_s;
const QString chromium = u"org.chromium.Chromium"_s;
const QString opera = u"com.operasoftware.Opera"_s;
const QString firefox = u"org.mozilla.firefox"_s;
const QString web = u"org.gnome.Epiphany"_s;

// The id serves as the name and the last value too, since these tests tell browsers apart by id.
DesktopApp entry(const QString &id)
{
    return {id, id, QString(), id};
}

// The list in a window of its own, over a fake desktop.
struct ListFixture {
    // The default order puts opera before chromium, while the rows are expected the other way
    // round, so a list that kept the desktop's order would fail.
    explicit ListFixture(const QStringList &installed = {opera, chromium, firefox, web})
    {
        for (const QString &id : installed)
            workspace.installed << entry(id);
        // Built once the desktop is filled, as the first test reads the rows without ever showing
        // the list.
        list = std::make_unique<BrowserAccessList>(
            BrowserAccessList::Services{access, workspace, extensions, scheduler});
    }

    // Adds a running app without telling the list. The third value grows with the count, 100 for
    // the first app and 101 for the second, so two apps don't share it.
    void run(const QString &id) { workspace.running << RunningApp{id, id, 100 + workspace.running.size(), 1}; }
    void show()
    {
        list->resize(560, list->sizeHint().height());
        list->show();
        QVERIFY(QTest::qWaitForWindowExposed(list.get()));
    }
    // Presses the row's button, as a person would, and lets the rows settle.
    void press(const QString &id)
    {
        QCoreApplication::sendPostedEvents(); // new rows show from the event loop
        KitButton *button = list->button(id);
        QVERIFY2(button, qPrintable(id));
        QVERIFY(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        // Outside a running event loop a plain sendPostedEvents() leaves deferred deletes in the
        // queue, so the next line asks for them by type; otherwise replaced rows would linger.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Empty when the row has no button, as for a browser that is already allowed.
    QString buttonText(const QString &id) const
    {
        const KitButton *button = list->button(id);
        return button ? button->text() : QString();
    }

    // Members are built in the order they are declared, and the scheduler and access take the
    // clock, so it comes first.
    ManualClock clock;
    VirtualScheduler scheduler{clock};
    FakeWorkspace workspace;
    FakeBrowserExtensions extensions;
    BrowserAccess access{{workspace, extensions, clock}};
    // Declared last, so it is destroyed before the services it was given. Held by pointer so that
    // a test can destroy it sooner.
    std::unique_ptr<BrowserAccessList> list;
};

} // namespace

class TestBrowserAccessList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rowsAreTheInstalledReadableBrowsersInTableOrder()
    {
        ListFixture f;
        // GNOME Web is installed but not read: no row.
        QCOMPARE(f.list->listed(), (QStringList{chromium, opera, firefox}));
        // Nothing known before the first look.
        QCOMPARE(f.list->stateText(chromium), u"Not checked yet"_s);
        QCOMPARE(f.buttonText(opera), u"Allow\u2026"_s);
    }

    void withoutReadableBrowsersOnlyTheNoteShows()
    {
        ListFixture f({web});
        f.show();
        QVERIFY(f.list->listed().isEmpty());
        QVERIFY(f.list->findChildren<KitButton *>().isEmpty());
        const auto texts = f.list->findChildren<WrappedText *>();
        QCOMPARE(texts.size(), 1);
        QVERIFY(texts.first()->text().startsWith(u"A browser Inkfence isn't allowed to read"_s));
    }

    void eachStateWhenShown_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<Link>("link");
        QTest::addColumn<State>("state");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("button");
        QTest::newRow("reading") << true << Link::Reading << State::Allowed << u"Allowed"_s << QString();
        QTest::newRow("may not read") << true << Link::CannotRead << State::Denied
                                      << u"Not allowed: the whole browser will be blocked"_s << u"Show How\u2026"_s;
        // The link is None both here and in the next row; whether the browser runs decides between
        // Open and Allow.
        QTest::newRow("not running") << false << Link::None << State::NotRunning << u"Open Opera to check"_s
                                     << u"Open"_s;
        QTest::newRow("running without the extension")
            << true << Link::None << State::NotAsked << u"Not checked yet"_s << u"Allow\u2026"_s;
    }
    void eachStateWhenShown()
    {
        QFETCH(bool, running);
        QFETCH(Link, link);
        QFETCH(State, state);
        QFETCH(QString, text);
        QFETCH(QString, button);
        ListFixture f;
        if (running)
            f.run(opera);
        // Set before show(), because showing the list is what makes it look.
        f.extensions.links.insert(opera, link);
        f.show();
        QCOMPARE(f.list->shownState(opera), state);
        QCOMPARE(f.list->stateText(opera), text);
        QCOMPARE(f.buttonText(opera), button);
        QVERIFY(f.workspace.opened.isEmpty()); // looking asks nothing
    }

    void theButtonGoesUnderTheStateWhenBothDoNotFit_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("beside");
        QTest::newRow("wide") << 560 << true;
        QTest::newRow("narrow") << 300 << false;
        QTest::newRow("narrower than the state's text") << 180 << false;
    }
    void theButtonGoesUnderTheStateWhenBothDoNotFit()
    {
        QFETCH(int, width);
        QFETCH(bool, beside);
        ListFixture f;
        f.extensions.links.insert(opera, Link::CannotRead);
        f.show();
        // The list's height follows its width, so it is asked for anew at the width under test.
        f.list->resize(width, f.list->heightForWidth(width));
        settleLayout(*f.list);
        const QStringList faults = layoutFaults(*f.list);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));

        QWidget *state = nullptr;
        for (SymbolText *text : f.list->findChildren<SymbolText *>()) {
            if (text->isVisible() && text->text() == f.list->stateText(opera))
                state = text;
        }
        QVERIFY(state);
        const QRect text(state->mapTo(f.list.get(), QPoint(0, 0)), state->size());
        const QRect button(f.list->button(opera)->mapTo(f.list.get(), QPoint(0, 0)), f.list->button(opera)->size());
        // Both rectangles are in the list's coordinates, and right() and bottom() are the last
        // pixels inside, so > means no overlap. At 560 the button is to the right and not below;
        // at 300 and 180 it is below and not to the right.
        QCOMPARE(button.left() > text.right(), beside);
        QCOMPARE(button.top() > text.bottom(), !beside);
    }

    void allowShowsTheHelpPageThenRefusalAfterAMinute()
    {
        ListFixture f;
        f.run(chromium);
        f.show();
        f.press(chromium);
        QCOMPARE(f.workspace.opened.size(), 1);
        QCOMPARE(f.workspace.opened.last().id, chromium);
        QCOMPARE(f.workspace.opened.last().urls, QStringList{f.extensions.helpPage(chromium).toString()});
        QCOMPARE(f.list->stateText(chromium), u"Not checked yet"_s);

        // Pressed again: the page again, and still the same minute.
        f.press(chromium);
        QCOMPARE(f.workspace.opened.size(), 2);

        // One millisecond short of the limit the row still waits; the next one turns it to Denied,
        // which fixes the limit exactly.
        f.scheduler.advance(BrowserAccess::answerMsecs - 1);
        QCOMPARE(f.list->shownState(chromium), State::NotAsked);
        f.scheduler.advance(1);
        QCOMPARE(f.list->shownState(chromium), State::Denied);
        QCOMPARE(f.buttonText(chromium), u"Show How\u2026"_s);

        f.press(chromium);
        QCOMPARE(f.workspace.opened.size(), 3);
        QCOMPARE(f.workspace.opened.last().urls, QStringList{f.extensions.helpPage(chromium).toString()});

        // The extension arrives: the row follows at once.
        f.extensions.setLink(chromium, Link::Reading);
        // No time has passed and nothing was pressed: setLink() reaches the row by itself, unlike
        // an insert into links.
        QCOMPARE(f.list->stateText(chromium), u"Allowed"_s);
        QCOMPARE(f.buttonText(chromium), QString());
    }

    void openStartsTheBrowserAndLooksAgainLater()
    {
        ListFixture f;
        f.show();
        QCOMPARE(f.buttonText(opera), u"Open"_s);
        f.press(opera);
        QCOMPARE(f.workspace.opened.size(), 1);
        QCOMPARE(f.workspace.opened.last().id, opera);
        QVERIFY(f.workspace.opened.last().urls.isEmpty());

        f.run(opera); // it starts; its extension has not said hello
        // The started browser is noticed when the settling time after Open runs out, not at the
        // moment it starts.
        f.scheduler.advance(BrowserAccessList::launchSettleMsecs - 1);
        QCOMPARE(f.list->shownState(opera), State::NotRunning);
        f.scheduler.advance(1);
        QCOMPARE(f.list->shownState(opera), State::NotAsked);
    }

    void comingBackToInkfenceLooksAgain()
    {
        ListFixture f;
        f.show();
        QCOMPARE(f.list->shownState(chromium), State::NotRunning);
        f.run(chromium);
        f.extensions.links.insert(chromium, Link::CannotRead); // quietly, no signal
        // Emitted by hand in place of a real switch of windows. Going inactive must not cause a
        // look, or the row would already read Denied.
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        QCOMPARE(f.list->shownState(chromium), State::NotRunning);
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QCOMPARE(f.list->shownState(chromium), State::Denied);
    }

    void aListGoneBeforeItsTimersIsLeftAlone()
    {
        ListFixture f;
        f.run(chromium);
        f.show();
        f.press(chromium);
        // Chromium's press leaves a wait for an answer and opera's a later look, so both are
        // pending when the list is destroyed.
        f.press(opera);
        f.list.reset();
        f.scheduler.advance(BrowserAccess::answerMsecs * 2);
        QCOMPARE(f.scheduler.armedCount(), std::size_t(0));
    }
};

QTEST_MAIN(TestBrowserAccessList)
#include "tst_browseraccesslist.moc"
