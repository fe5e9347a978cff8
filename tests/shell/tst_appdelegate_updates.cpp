/*
 * Tests the update item of the menu and the update command in the whole application, with blocking
 * on and off. A fixture built without update settings has no updater and no menu item; one built
 * from configured() has both. The tests feed results in through the updater double's delegate,
 * then compare the item's title and enabled state. They also count how many checks and notices the
 * command produced.
 */
#include "AppFixture.h"
#include "UpdateSetup.h"
#include "updates/UpdateController.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Enough update settings for the application to create an updater; the plain fixture has none.
BuildInfo configured()
{
    return {u"0.1.0"_s, u"0.1.0"_s, u"https://updates.example.com/inkfence/feed.xml"_s,
            QString::fromLatin1(QByteArray(32, '\x07').toBase64())};
}

// The two versions differ on purpose: with 0.2.0 and 0.2, the menu titles expected below show that
// the display version is the one used.
Release release(const QString &version, const QString &display)
{
    Release r;
    r.version = version;
    r.displayVersion = display;
    return r;
}

// Set up and signed in; blocking (Always on) or off today.
void launch(AppFixture &f, bool blocking)
{
    if (blocking) {
        f.launchBlocking(100);
        return;
    }
    // The token and the finished setup are in place before launch, so the application starts
    // signed in and without the setup assistant.
    f.platform.tokens->save(AppFixture::token(), FocusServer::production());
    f.app->config().update([](Config &c) { c.setupComplete = true; });
    f.app->launch();
    f.pump();
}

} // namespace

// Updates in the whole application: the menu's update item follows the
// controller and blocking, and while blocking nothing starts a check.
class TestAppDelegateUpdates : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aLocalBuildHasNoUpdateItem()
    {
        AppFixture f;
        launch(f, false);
        QVERIFY(!f.updater);
        QCOMPARE(f.app->updates().configurationError(), std::optional(QString::fromLatin1(UpdateSetup::notConfigured)));
        // Leaving out the first letter matches both "Update" and "update", wherever the word
        // stands in a title.
        for (QAction *action : f.app->menu().menu()->actions())
            QVERIFY2(!action->text().contains(u"pdate"_s), qPrintable(action->text()));
    }

    void theMenuItem_data()
    {
        QTest::addColumn<bool>("blocking");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("free") << false << false << u"Check for Updates\u2026"_s << true;
        QTest::newRow("free, update found") << false << true << u"Update available: 0.2\u2026"_s << true;
        QTest::newRow("blocking") << true << false << u"Check for updates after session"_s << false;
        QTest::newRow("blocking, update found") << true << true << u"Update 0.2 available after session"_s << false;
    }
    // Crosses blocking with a found update. The title depends on both, but the enabled state only
    // on blocking.
    void theMenuItem()
    {
        QFETCH(bool, blocking);
        QFETCH(bool, found);
        QFETCH(QString, title);
        QFETCH(bool, enabled);
        AppFixture f(configured());
        launch(f, blocking);
        QVERIFY(f.updater);
        QCOMPARE(f.app->status().blocking(), blocking);
        // Found by a scheduled check: refused while blocking, but remembered.
        if (found && blocking)
            QVERIFY(f.updater->delegate.mayProceed(release(u"0.2.0"_s, u"0.2"_s), UpdateCheck::Scheduled));
        else if (found)
            f.updater->delegate.foundValidUpdate(release(u"0.2.0"_s, u"0.2"_s));
        // Looked up by its exact title, so a wrong text shows as a null item and the message names
        // the title expected.
        QAction *item = f.item(title);
        QVERIFY2(item, qPrintable(title));
        QCOMPARE(item->isEnabled(), enabled);

        // The command itself: a check when free, the notice while blocking.
        f.app->updates().checkForUpdates();
        // Exactly one of the two counters moves: the command either reaches the updater or ends in
        // a notice.
        QCOMPARE(f.updater->checks, blocking ? 0 : 1);
        QCOMPARE(f.updateNotices, blocking ? 1 : 0);
    }

    // The service's state shows in the menu at once.
    void aBusyServiceDisablesTheItem()
    {
        AppFixture f(configured());
        launch(f, false);
        f.updater->reportCanCheck(false);
        QCOMPARE(f.item(u"Check for Updates\u2026"_s)->isEnabled(), false);
        f.updater->reportCanCheck(true);
        QCOMPARE(f.item(u"Check for Updates\u2026"_s)->isEnabled(), true);
    }
};

QTEST_MAIN(TestAppDelegateUpdates)
#include "tst_appdelegate_updates.moc"
