/*
 * Checks how BrowserAccess rates a browser from four things: whether it has a desktop entry,
 * whether it runs, what its extension link reports, and how long ago the user was asked. Calling
 * state with true may open the help page and start a minute's wait; calling it with false only
 * looks. World ties the object to a fake workspace, fake extensions and a manual clock, so a test
 * sets the conditions, moves the clock and asks again. The record of having asked is kept per
 * browser.
 */
#include "FakeBrowserExtensions.h"
#include "FakeWorkspace.h"
#include "ManualClock.h"
#include "enforcement/BrowserAccess.h"

#include <QTest>

using namespace Qt::StringLiterals;

using State = BrowserAccess::State;
using Link = BrowserExtensions::Link;

Q_DECLARE_METATYPE(BrowserAccess::State)
Q_DECLARE_METATYPE(BrowserExtensions::Link)

namespace {

const QString chromium = u"org.chromium.Chromium"_s;
const QString brave = u"com.brave.Browser"_s;

// Members are built in the order they are declared, and access is given the three fakes above it,
// so it must stay last. Chromium is installed from the start.
struct World {
    World() { workspace.installed = {{chromium, u"Chromium"_s, u"chromium"_s, u"chromium %U"_s}}; }

    // Uses the id as the name too. The third value comes from the list's size, so the first app
    // gets 100 and the second 101.
    void run(const QString &id) { workspace.running << RunningApp{id, id, 100 + workspace.running.size(), 1}; }
    // Removes the running entries with this id; an id that isn't running changes nothing.
    void quit(const QString &id)
    {
        workspace.running.removeIf([&](const RunningApp &app) { return app.id == id; });
    }

    ManualClock clock;
    FakeWorkspace workspace;
    FakeBrowserExtensions extensions;
    BrowserAccess access{{workspace, extensions, clock}};
};

} // namespace

class TestBrowserAccess : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rules_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<bool>("running");
        QTest::addColumn<Link>("link");
        QTest::addColumn<bool>("ask");
        QTest::addColumn<qint64>("askedAgo"); // -1: never asked before
        QTest::addColumn<State>("state");
        QTest::addColumn<bool>("showsHelp"); // by this call

        // A missing desktop entry outweighs the rest, even an extension that reads tabs.
        QTest::newRow("no desktop entry, even if something of that id runs")
            << false << true << Link::Reading << true << qint64(-1) << State::NotInstalled << false;
        QTest::newRow("extension reads tabs") << true << true << Link::Reading << true << qint64(-1) << State::Allowed
                                              << false;
        // The link is enough for Allowed; the browser needn't be running.
        QTest::newRow("extension reads tabs, browser not running")
            << true << false << Link::Reading << false << qint64(-1) << State::Allowed << false;
        QTest::newRow("extension may not read tabs")
            << true << true << Link::CannotRead << true << qint64(-1) << State::Denied << false;
        // Nothing opens and nothing is recorded as asked, so the question can still come once the
        // browser runs.
        QTest::newRow("not running, not asked, asking") << true << false << Link::None << true << qint64(-1)
                                                        << State::NotRunning << false;
        QTest::newRow("running, not asked, only looking")
            << true << true << Link::None << false << qint64(-1) << State::NotAsked << false;
        QTest::newRow("running, asking: the help page") << true << true << Link::None << true << qint64(-1)
                                                        << State::NotAsked << true;
        // This row and the next pin the limit: at 59999 ms the answer is still open, at 60000 ms
        // it counts as a refusal.
        QTest::newRow("asked just before the minute is over")
            << true << true << Link::None << false << qint64(59999) << State::NotAsked << false;
        QTest::newRow("asked a minute ago, still no extension")
            << true << true << Link::None << false << qint64(60000) << State::Denied << false;
        QTest::newRow("asked again a minute later: no second page, still refused")
            << true << true << Link::None << true << qint64(90000) << State::Denied << false;
        QTest::newRow("asked again within the minute: no second page")
            << true << true << Link::None << true << qint64(1000) << State::NotAsked << false;
        QTest::newRow("asked, and the extension came") << true << true << Link::Reading << false << qint64(90000)
                                                       << State::Allowed << false;
        // After 90 seconds a running browser would be Denied; a closed one is NotRunning, though
        // the record of asking stays.
        QTest::newRow("asked, and the browser was closed")
            << true << false << Link::None << false << qint64(90000) << State::NotRunning << false;
    }
    void rules()
    {
        QFETCH(bool, installed);
        QFETCH(bool, running);
        QFETCH(Link, link);
        QFETCH(bool, ask);
        QFETCH(qint64, askedAgo);
        QFETCH(State, state);
        QFETCH(bool, showsHelp);

        World w;
        // Makes the earlier question a real one: the browser runs, is asked, and the clock moves
        // on. It is then closed again so that the running column alone decides what the tested
        // call sees.
        if (askedAgo >= 0) {
            w.run(chromium);
            QCOMPARE(w.access.state(chromium, true), State::NotAsked);
            QVERIFY(w.access.wasAsked(chromium));
            w.clock.advance(askedAgo);
            w.quit(chromium);
        }
        if (!installed)
            w.workspace.installed.clear();
        if (running)
            w.run(chromium);
        w.extensions.links.insert(chromium, link);
        // Taken after the earlier question, so that its help page isn't counted against the tested
        // call.
        const qsizetype pagesBefore = w.workspace.opened.size();

        QCOMPARE(w.access.state(chromium, ask), state);

        QCOMPARE(w.workspace.opened.size() - pagesBefore, showsHelp ? 1 : 0);
        if (showsHelp) {
            QCOMPARE(w.workspace.opened.last().id, chromium);
            QCOMPARE(w.workspace.opened.last().urls, QStringList{w.extensions.helpPage(chromium).toString()});
        }
        // Having been asked outlasts the wait, the closing of the browser and a later link.
        // Without an earlier question, the record appears only when this call shows the page.
        QCOMPARE(w.access.wasAsked(chromium), askedAgo >= 0 || showsHelp);
    }

    void eachBrowserIsAskedOnItsOwn()
    {
        World w;
        w.workspace.installed << DesktopApp{brave, u"Brave"_s, u"brave"_s, u"brave"_s};
        w.run(chromium);
        w.run(brave);
        QCOMPARE(w.access.state(chromium, true), State::NotAsked);
        // Chromium's wait runs out here. Brave was running all the time but not asked, so it stays
        // NotAsked, and its own question opens the second page.
        w.clock.advance(BrowserAccess::answerMsecs);
        QCOMPARE(w.access.state(chromium, false), State::Denied);
        QVERIFY(!w.access.wasAsked(brave));
        QCOMPARE(w.access.state(brave, false), State::NotAsked);
        QCOMPARE(w.access.state(brave, true), State::NotAsked);
        QCOMPARE(w.workspace.opened.size(), 2);
        QCOMPARE(w.workspace.opened.last().id, brave);
    }

    void showingHelpAgainStartsNoNewMinute()
    {
        World w;
        w.run(chromium);
        QCOMPARE(w.access.state(chromium, true), State::NotAsked);
        // The question is at 0 s, the second page at 50 s and the check at 60 s. Had showHelp
        // restarted the wait, only 10 s would have passed and the state would still be NotAsked.
        w.clock.advance(50000);
        w.access.showHelp(chromium);
        QCOMPARE(w.workspace.opened.size(), 2);
        w.clock.advance(10000);
        QCOMPARE(w.access.state(chromium, false), State::Denied);
    }
};

QTEST_GUILESS_MAIN(TestBrowserAccess)
#include "tst_browseraccess.moc"
