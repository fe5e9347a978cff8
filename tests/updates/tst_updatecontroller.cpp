/*
 * Exercises the layer between the menu and the update service through a fixture with a fake
 * service, a settings store, a switchable blocking flag and counters. A test builds its own
 * fixture, starts the controller, then acts from one of two sides: as the menu, by calling the
 * controller, or as the service, by calling the delegate the fake holds. The results are read back
 * from the counters, availableVersion() and the stored reminder. Whatever start() takes in, such
 * as a stored reminder or a start failure, has to be in place before it runs.
 */
#include "ControllerFixture.h"
#include "UpdateReminder.h"

#include <QTest>
#include <QVariantMap>

using namespace Qt::StringLiterals;

// The test columns of type optional string travel through the metatype system. The macro
// specializes a Qt template, so it has to stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// An empty optional with the string type spelled out, so both sides of a QCOMPARE have the same
// type; std::nullopt is a type of its own.
const std::optional<QString> none;

std::optional<QString> some(const QString &text)
{
    return text;
}

const QString notConfigured = u"Updates are not configured in this local build."_s;

// Builds the map in the shape the controller stores. The version entry is the text
// availableVersion() gives back; the build entry must be a string, or the reminder is dropped at
// start.
QVariant reminderOf(const QString &build, const QString &version)
{
    return QVariantMap{{u"build"_s, build}, {u"version"_s, version}};
}

} // namespace

// The layer over the update service: its start, its menu rule, and its
// answer to every question the service asks, above all while blocking.
class TestUpdateController : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row spoils one of the two inputs and leaves the other good, so a failure points at the
    // check for that input.
    void unconfiguredBuildsAreInert_data()
    {
        QTest::addColumn<QString>("feed");
        QTest::addColumn<QString>("key");
        const QString feed = u"https://updates.example.com/inkfence/feed.xml"_s;
        QTest::newRow("no feed") << QString() << ControllerFixture::key();
        QTest::newRow("plain http feed") << u"http://updates.example.com/inkfence/feed.xml"_s
                                         << ControllerFixture::key();
        QTest::newRow("no key") << feed << QString();
        // Sixteen bytes become 24 characters of well-formed Base64, so this key decodes without
        // trouble and is turned down for its decoded length.
        QTest::newRow("key of 16 bytes") << feed << QString::fromLatin1(QByteArray(16, 'k').toBase64());
    }
    void unconfiguredBuildsAreInert()
    {
        QFETCH(QString, feed);
        QFETCH(QString, key);
        ControllerFixture f({u"0.1.0"_s, u"0.1.0"_s, feed, key});
        // In a configured build this reminder would be offered, as the row "newer build stands"
        // below shows. Planting it here gives the later comparisons something that could have been
        // read or removed.
        f.settings.setValue(u"InkfenceUpdateReminder"_s, reminderOf(u"0.2.0"_s, u"0.2"_s));
        f.controller->start();
        QCOMPARE(f.controller->configurationError(), some(notConfigured));
        // No service object is made at all, which sets this case apart from a service that exists
        // but fails to start.
        QCOMPARE(f.made, 0);
        QVERIFY(!f.controller->hasUpdater());
        QVERIFY(!f.controller->isConfigured());
        QVERIFY(!f.controller->validateMenuItem());
        f.controller->checkForUpdates();
        // The command is repeated with blocking on, because that is when a configured controller
        // would show its notice. Here the notice count stays 0.
        f.blocking = true;
        f.controller->checkForUpdates();
        QCOMPARE(f.notices, 0);
        // Nothing is read or changed in an unconfigured build.
        QCOMPARE(f.reminder(), reminderOf(u"0.2.0"_s, u"0.2"_s));
        QCOMPARE(f.controller->availableVersion(), none);
        // The setting lives in the service, so without one the write has nowhere to go and the
        // getter stays false.
        f.controller->setAutomaticChecks(true);
        QVERIFY(!f.controller->automaticChecks());
    }

    // A second start() must not build or start another service; the counts of 1 would become 2 if
    // it did.
    void startsOnceAndMirrorsTheService()
    {
        ControllerFixture f;
        f.controller->start();
        f.controller->start();
        QCOMPARE(f.made, 1);
        QCOMPARE(f.fake->starts, 1);
        QVERIFY(f.controller->isConfigured());
        QCOMPARE(f.controller->configurationError(), none);
        QVERIFY(f.controller->canCheck());
        QVERIFY(!f.controller->automaticChecks());

        // Taken after start(), so the difference below counts the one report and nothing that
        // happened during startup.
        const int changesBefore = f.changes;
        f.fake->reportCanCheck(false);
        QVERIFY(!f.controller->canCheck());
        QCOMPARE(f.changes, changesBefore + 1); // the menu follows
        // First the service changes its own setting and the controller shows it; after that the
        // write goes the other way.
        f.fake->setAutomaticChecks(true);
        QVERIFY(f.controller->automaticChecks());
        // Writing the setting goes to the service, which reports it back.
        f.controller->setAutomaticChecks(false);
        QVERIFY(!f.fake->automaticChecks());
        QVERIFY(!f.controller->automaticChecks());
    }

    // Here the service exists, so hasUpdater() is true, yet the controller still counts as
    // unconfigured. The service's own reason takes the place of the general text about local
    // builds.
    void aServiceThatFailsToStartLeavesItsReason()
    {
        ControllerFixture f;
        // Has to be set before start(), which is when the fake service is asked to start.
        f.startFailure = u"The signature library could not be started."_s;
        f.controller->start();
        QVERIFY(f.controller->hasUpdater());
        QCOMPARE(f.controller->configurationError(), f.startFailure);
        QVERIFY(!f.controller->isConfigured());
        QVERIFY(!f.controller->validateMenuItem());
        f.controller->checkForUpdates();
        // The command stops in the controller and does not reach the service that failed.
        QCOMPARE(f.fake->checks, 0);
    }

    void remindersAtStart_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<std::optional<QString>>("available");
        // Only a build above the running one keeps its reminder: 0.2.0 stands, while 0.1.0 and
        // 0.0.9 leave no available version.
        QTest::newRow("newer build stands") << reminderOf(u"0.2.0"_s, u"0.2"_s) << std::optional<QString>(u"0.2"_s);
        QTest::newRow("installed since: stale") << reminderOf(u"0.1.0"_s, u"0.1"_s) << std::optional<QString>();
        QTest::newRow("older: stale") << reminderOf(u"0.0.9"_s, u"0.0.9"_s) << std::optional<QString>();
        // The number 2 is not a string, so the whole reminder is dropped even though its version
        // entry is well formed.
        QTest::newRow("build of the wrong type")
            << QVariant(QVariantMap{{u"build"_s, 2}, {u"version"_s, u"0.2"_s}}) << std::optional<QString>();
        QTest::newRow("not a dictionary") << QVariant(u"0.2.0"_s) << std::optional<QString>();
    }
    // A reminder that still holds must stay in the settings unchanged. One that is stale or
    // malformed must lose its key, so that the next start does not meet it again.
    void remindersAtStart()
    {
        QFETCH(QVariant, stored);
        QFETCH(std::optional<QString>, available);
        ControllerFixture f;
        f.settings.setValue(u"InkfenceUpdateReminder"_s, stored);
        f.controller->start();
        QCOMPARE(f.controller->availableVersion(), available);
        if (available) {
            QCOMPARE(f.reminder(), stored);
        } else {
            QVERIFY(!f.settings.contains(u"InkfenceUpdateReminder"_s));
            // Reopened from the file: the removal was written.
            QSettings again(f.settings.fileName(), QSettings::IniFormat);
            QVERIFY(!again.contains(u"InkfenceUpdateReminder"_s));
        }
    }

    void checkingOnCommand_data()
    {
        QTest::addColumn<bool>("canCheck");
        QTest::addColumn<bool>("blocking");
        QTest::addColumn<int>("checks");
        QTest::addColumn<int>("notices");
        QTest::addColumn<bool>("menuEnabled");
        QTest::newRow("free") << true << false << 1 << 0 << true;
        QTest::newRow("blocking: the notice, no check") << true << true << 0 << 1 << false;
        QTest::newRow("service busy") << false << false << 0 << 0 << false;
        // A busy service is decided before blocking: with canCheck false the notice count stays 0,
        // while the row with canCheck true and blocking on expects 1.
        QTest::newRow("service busy while blocking") << false << true << 0 << 0 << false;
    }
    void checkingOnCommand()
    {
        QFETCH(bool, canCheck);
        QFETCH(bool, blocking);
        QFETCH(int, checks);
        QFETCH(int, notices);
        QFETCH(bool, menuEnabled);
        ControllerFixture f;
        f.controller->start();
        f.fake->reportCanCheck(canCheck);
        f.blocking = blocking;
        // The menu rule is asked first, but the command runs whatever it answers.
        // checkForUpdates() must therefore guard itself and cannot rely on a disabled menu item.
        QCOMPARE(f.controller->validateMenuItem(), menuEnabled);
        f.controller->checkForUpdates();
        QCOMPARE(f.fake->checks, checks);
        QCOMPARE(f.notices, notices);
    }

    // A refusal goes back to the service as an error, without a notice, since nobody asked for
    // this check. The release is stored within the same call, so no turn of the event loop is
    // needed before the reminder is read.
    void aScheduledFindWhileBlockingIsRememberedNotShown()
    {
        ControllerFixture f;
        f.controller->start();
        f.blocking = true;
        const Release release = ControllerFixture::release(u"0.2.0"_s, u"0.2"_s);
        const std::optional<UpdateError> refusal = f.fake->delegate.mayProceed(release, UpdateCheck::Scheduled);
        QCOMPARE(refusal, std::optional(UpdateError{u"com.quillstreak.inkfence.updates"_s, 1,
                                                    u"Updates are available after your writing session."_s}));
        QCOMPARE(f.notices, 0);
        QCOMPARE(f.controller->availableVersion(), some(u"0.2"_s));
        QCOMPARE(f.reminder(), reminderOf(u"0.2.0"_s, u"0.2"_s));
        // The reminder outlives this run.
        ControllerFixture later;
        // Stands for the next launch: the stored reminder is copied into the second fixture before
        // its start() reads it.
        later.settings.setValue(u"InkfenceUpdateReminder"_s, f.reminder());
        later.controller->start();
        QCOMPARE(later.controller->availableVersion(), some(u"0.2"_s));
    }

    void theWindowNeverShowsAScheduledFind()
    {
        ControllerFixture f;
        f.controller->start();
        const int changes = f.changes;
        QVERIFY(f.fake->delegate.supportsGentleReminders());
        QVERIFY(!f.fake->delegate.shouldShowScheduledUpdate(ControllerFixture::release(u"0.3.0"_s, u"0.3"_s)));
        // Answered at once; remembered right after, on the event loop.
        QCOMPARE(f.controller->availableVersion(), none);
        // Without this turn of the event loop the comparisons below would still see no version.
        f.pump();
        QCOMPARE(f.controller->availableVersion(), some(u"0.3"_s));
        QCOMPARE(f.reminder(), reminderOf(u"0.3.0"_s, u"0.3"_s));
        QCOMPARE(f.changes, changes + 1);
    }

    // An empty optional is the permission to go on. Asking for it records nothing; the version
    // becomes known through foundValidUpdate().
    void proceedingWhenNotBlocking()
    {
        ControllerFixture f;
        f.controller->start();
        QCOMPARE(f.fake->delegate.mayProceed(ControllerFixture::release(u"0.2.0"_s, u"0.2"_s), UpdateCheck::OnCommand),
                 std::optional<UpdateError>());
        QCOMPARE(f.controller->availableVersion(), none);
    }

    // The kept column tells whether a reminder is left afterwards, not whether it is the first
    // one: a new find replaces 0.2 with 0.3 and still counts as kept.
    void findingsAndChoices_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<bool>("kept");
        QTest::newRow("found another") << u"found"_s << true;
        QTest::newRow("found none") << u"none"_s << false;
        QTest::newRow("skip clears") << u"skip"_s << false;
        QTest::newRow("dismiss keeps") << u"dismiss"_s << true;
        QTest::newRow("install keeps") << u"install"_s << true;
    }
    void findingsAndChoices()
    {
        QFETCH(QString, event);
        QFETCH(bool, kept);
        ControllerFixture f;
        f.controller->start();
        UpdaterDelegate &d = f.fake->delegate;
        const Release first = ControllerFixture::release(u"0.2.0"_s, u"0.2"_s);
        // Every row starts from a known 0.2, so the events that clear have something to clear.
        d.foundValidUpdate(first);
        QCOMPARE(f.controller->availableVersion(), some(u"0.2"_s));
        const int changes = f.changes;
        if (event == "found"_L1)
            d.foundValidUpdate(ControllerFixture::release(u"0.3.0"_s, u"0.3"_s));
        else if (event == "none"_L1)
            d.foundNoUpdate();
        else
            d.userChose(event == "skip"_L1      ? UpdateChoice::Skip
                        : event == "dismiss"_L1 ? UpdateChoice::Dismiss
                                                : UpdateChoice::Install,
                        first);
        const bool found = event == "found"_L1;
        QCOMPARE(f.controller->availableVersion(), kept ? some(found ? u"0.3"_s : u"0.2"_s) : none);
        // For "found" the expected map holds 0.3.0 and 0.3, for "dismiss" and "install" 0.2.0 and
        // 0.2. For "none" and "skip" it is an invalid QVariant, which is what a missing key reads
        // as.
        QCOMPARE(f.reminder(), kept ? reminderOf(found ? u"0.3.0"_s : u"0.2.0"_s, found ? u"0.3"_s : u"0.2"_s)
                                    : QVariant());
        // Only a change the menu must show runs onChange.
        QCOMPARE(f.changes, (event == "dismiss"_L1 || event == "install"_L1) ? changes : changes + 1);
    }

    void relaunching_data()
    {
        QTest::addColumn<bool>("blocking");
        QTest::addColumn<bool>("granted");
        QTest::addColumn<int>("notices");
        QTest::newRow("free") << false << true << 0;
        QTest::newRow("blocking: refused with the notice") << true << false << 1;
    }
    void relaunching()
    {
        QFETCH(bool, blocking);
        QFETCH(bool, granted);
        QFETCH(int, notices);
        ControllerFixture f;
        f.controller->start();
        f.blocking = blocking;
        QCOMPARE(f.fake->delegate.mayRelaunch(), granted);
        QCOMPARE(f.notices, notices);
        // The pending flag follows the grant: it is raised when the relaunch is allowed and stays
        // down when blocking refuses it.
        QCOMPARE(f.controller->updateTerminationPending(), granted);
        // An abort after a grant must lower the flag again. In the refused row it is already false
        // and has to remain so.
        f.fake->delegate.aborted({u"test"_s, 9, u"The download stopped."_s});
        QVERIFY(!f.controller->updateTerminationPending());
    }

    // The card listens to announcements, which are counted apart from the menu's changes. The
    // three events below must give one announcement each, hence before + 3.
    void theCardSeesEveryChange()
    {
        ControllerFixture f;
        f.controller->start();
        const int before = f.announced;
        f.fake->reportCanCheck(false);
        f.fake->setAutomaticChecks(true);
        f.fake->delegate.foundValidUpdate(ControllerFixture::release(u"0.2.0"_s, u"0.2"_s));
        QCOMPARE(f.announced, before + 3);
    }
};

// Runs with a QCoreApplication and no GUI, which is enough for the event loop that the deferred
// reminder needs.
QTEST_GUILESS_MAIN(TestUpdateController)
#include "tst_updatecontroller.moc"
