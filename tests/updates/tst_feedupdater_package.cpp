/*
 * Plays one update check at a time against a fake package-managed installation and checks where
 * the downloaded bytes end up. A test builds a Rig, changes the fakes if it needs to, publishes
 * one release and calls run(), which plays the session through. What happened is then read back
 * from the records the fakes keep: bytes installed, paths handed off, delegate events, window
 * messages and relaunches. Any change to a fake must come before run(), or the session will not
 * see it.
 */
#include "FakeInstallation.h"
#include "UpdateWorld.h"
#include "updates/UpdateText.h"

using namespace Qt::StringLiterals;

// A copy the package manager installed: the verified package goes to the
// root side as it is, or is kept in the user's cache for the desktop's
// software installer; nothing else is written anywhere.
class TestFeedUpdaterPackage : public QObject {
    Q_OBJECT

    struct Rig : UpdateWorld {
        FakeInstallation installation;
        // Begins like a Debian archive, but the rest is filler: 24 bytes of header and 3000 of
        // 'd', 3024 in all. The tests only sign, serve and compare these bytes.
        QByteArray package = QByteArray("!<arch>\ndebian-binary   ") + QByteArray(3000, 'd');
        // Must end in the same file name as the route in publishPackage(). Several tests check
        // that this file is absent, and with a stale name they would pass without proving
        // anything.
        QString kept() const { return home.filePath(u"cache/updates/inkfence_0.2.0_amd64.deb"_s); }

        // The caller supplies the signature, so a test can publish one that does not fit the
        // package.
        void publishPackage(const QByteArray &signature)
        {
            const QString path = u"/inkfence_0.2.0_amd64.deb"_s;
            server.route(path, {200, package, {}, -1});
            FeedEntry e{u"0.2.0"_s, server.url(path), package.size(), signature};
            e.type = "application/vnd.debian.binary-package";
            serveFeed(feed({e}));
        }
        void run()
        {
            // The updater is made here and not with the Rig, so each test can still set up the
            // installation, the delegate and the relaunch answer first.
            makeUpdater(&installation, authority.trustingClient());
            updater->checkForUpdates();
            runSession();
        }
    };

private Q_SLOTS:
    // The verified bytes go to the installing side as they are, with what
    // it must check them against; no file of the user's is left for root to
    // read.
    void installedThenRelaunched()
    {
        Rig r;
        const QByteArray signature = r.signer.sign(r.package);
        r.publishPackage(signature);
        r.run();
        QCOMPARE(r.installation.installed, QList<QByteArray>{r.package});
        QCOMPARE(r.installation.checks.size(), 1);
        QCOMPARE(r.installation.checks.first().version, u"0.2.0"_s);
        QCOMPARE(r.installation.checks.first().signature, signature);
        // Installing and handing off are separate routes: a package that was installed must not
        // also be opened elsewhere.
        QVERIFY(r.installation.handed.isEmpty());
        QCOMPARE(r.relaunches, QStringList{u"/usr/bin/inkfence"_s});
        QCOMPARE(r.delegate.events.last(), u"relaunch?"_s);
        QVERIFY(!QFileInfo::exists(r.kept()));
        QCOMPARE(r.window.shown.last(), u"dismissed"_s);
    }

    void theInstallerSaysNo()
    {
        Rig r;
        r.installation.answer = {false, u"the administrator password was not given"_s};
        r.publishPackage(r.signer.sign(r.package));
        r.run();
        // The bytes did reach the installing side; it is the answer that was no. The reason given
        // there is wrapped into one sentence, which both the window and the delegate must receive.
        QCOMPARE(r.installation.installed, QList<QByteArray>{r.package});
        QVERIFY(r.relaunches.isEmpty());
        const QString sentence = UpdateText::packageNotInstalled(u"the administrator password was not given"_s);
        QCOMPARE(r.window.message, sentence);
        QCOMPARE(r.delegate.events.last(), u"aborted: "_s + sentence);
        QVERIFY(!QFileInfo::exists(r.kept()));
    }

    void openedInTheSoftwareInstaller()
    {
        Rig r;
        r.installation.handOffIs = Installation::HandOff::OpenInInstaller;
        r.publishPackage(r.signer.sign(r.package));
        r.run();
        QCOMPARE(r.installation.handed, QStringList{r.kept()});
        // The path alone would not show that the file held the whole package when it was handed
        // over.
        QCOMPARE(r.installation.contents, QList<QByteArray>{r.package});
        // Kept for the installer, which the user finishes; nothing here ends.
        QVERIFY(QFileInfo::exists(r.kept()));
        QVERIFY(r.relaunches.isEmpty());
        QVERIFY(!r.delegate.events.contains(u"relaunch?"_s));
        QCOMPARE(r.window.messageTitle, UpdateText::handedOverTitle());
        QCOMPARE(r.window.message, UpdateText::handedOverText(u"0.2.0"_s));
        QVERIFY(!r.window.messageIsProblem);
    }

    void blockingBeganBeforeInstalling()
    {
        Rig r;
        r.delegate.refuseRelaunch = true;
        r.publishPackage(r.signer.sign(r.package));
        r.run();
        // The refused relaunch stops the update before the installing side gets anything, so no
        // new version is left waiting under a running program.
        QVERIFY(r.installation.installed.isEmpty());
        QVERIFY(r.relaunches.isEmpty());
        QVERIFY(!QFileInfo::exists(r.kept()));
        QCOMPARE(r.window.shown.last(), u"dismissed"_s);
    }

    void installedButInkfenceMayNotEnd()
    {
        Rig r;
        r.relaunchAllowed = false;
        r.publishPackage(r.signer.sign(r.package));
        r.run();
        // The relaunch was asked for and refused, so it is still recorded. By then the package is
        // installed, which is why the window uses the installed title although the session ends as
        // aborted.
        QCOMPARE(r.relaunches, QStringList{u"/usr/bin/inkfence"_s});
        QCOMPARE(r.window.messageTitle, UpdateText::installedTitle());
        QCOMPARE(r.window.message, UpdateText::packageInstalledForNextStart());
        QCOMPARE(r.delegate.events.last(), u"aborted: "_s + UpdateText::packageInstalledForNextStart());
    }

    void aBadSignatureKeepsNothing()
    {
        Rig r;
        // A different signer signs the right bytes, so only the key is wrong.
        r.publishPackage(TestSigner().sign(r.package));
        r.run();
        QCOMPARE(r.window.message, UpdateText::badSignature());
        QVERIFY(r.installation.handed.isEmpty());
        QVERIFY(r.installation.installed.isEmpty());
        // Looks at the whole folder and not just kept(), so a download left under another name is
        // noticed too.
        QVERIFY(!QFileInfo::exists(r.home.filePath(u"cache/updates"_s)) || QDir(r.home.filePath(u"cache/updates"_s)).isEmpty());
    }

    void aFolderArchiveIsNotOfferedToAPackageInstall()
    {
        Rig r;
        r.publish(u"0.2.0"_s, r.folderArchive(u"0.2.0"_s));
        r.run();
        // The release is newer, but a folder archive does not suit this installation, so the
        // outcome is the same as having no update.
        QCOMPARE(r.delegate.events, QStringList{u"none"_s});
        QCOMPARE(r.window.messageTitle, UpdateText::upToDateTitle());
    }
};

QTEST_GUILESS_MAIN(TestFeedUpdaterPackage)
#include "tst_feedupdater_package.moc"
