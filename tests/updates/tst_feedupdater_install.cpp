/*
 * Runs whole updates of a folder install from 0.1.0 to 0.2.0, and the undoing of such an update.
 * Each row of cases() pairs a function that arranges what the servers offer with the sentence the
 * update must fail with, or none if it must succeed. install() makes the old install and a good
 * archive, lets the row arrange things, takes a snapshot, runs one session and compares folders,
 * window, delegate and relaunches with what the row expects. The second test starts from a good
 * update and calls LinuxInstallation's static functions in the order that later starts of the new
 * program would.
 */
#include "UpdateWorld.h"
#include "platform/linux/updates/LinuxInstallation.h"
#include "updates/UpdateText.h"

#include <QSignalSpy>

using namespace Qt::StringLiterals;

namespace {

// How one case prepares the servers and what it must end in.
struct Case {
    const char *name;
    // Runs once the old install and the archive exist but before there is an updater, so it may
    // also change the world itself, such as `relaunchAllowed`, or close a server.
    std::function<void(UpdateWorld &w, const QByteArray &archive)> arrange;
    // Empty: the update installs. Otherwise the sentence it fails with
    // (its start when the rest is the transport's own words).
    std::function<QString(qint64 size)> failure;
    bool prefix = false;
    bool trusted = true;
    // What happens while the session runs, after the check was asked for.
    std::function<void(UpdateWorld &w)> meanwhile = nullptr;
};

// Has to match the path publish() builds for 0.2.0, since several cases replace the route it made.
const QString archivePath = u"/inkfence-0.2.0.tar.gz"_s;

void feedFor(UpdateWorld &w, const QUrl &url, qint64 length, const QByteArray &signature,
             const QString &version = u"0.2.0"_s)
{
    // Replaces the feed alone and leaves the archive's route as it is. The feed is signed with the
    // world's own key, so a failure comes from the entry and not from the feed's signature.
    w.serveFeed(UpdateWorld::feed({{version, url, length, signature}}));
}

const QList<Case> &cases()
{
    // Built once, at first use, so an index from install_data() means the same row in install(),
    // and the reference taken there stays valid.
    static const QList<Case> all{
        {"good update", [](UpdateWorld &w, const QByteArray &a) { w.publish(u"0.2.0"_s, a); }, nullptr},
        {"feed moved within its origin",
         [](UpdateWorld &w, const QByteArray &a) {
             w.publish(u"0.2.0"_s, a);
             // Its signature is found beside the address asked for; it
             // signs the bytes, wherever they came from.
             const QByteArray moved =
                 UpdateWorld::feed({{u"0.2.0"_s, w.server.url(archivePath), a.size(), w.signer.sign(a)}});
             w.server.route(u"/moved/feed.xml"_s, {200, moved, {}, -1});
             w.server.route(u"/feed.xml.sig"_s, {200, w.signer.sign(moved).toBase64(), {}, -1});
             // Same host and same port, so this redirect is followed; the cases that use
             // `elsewhere` differ in the port.
             w.server.redirect(u"/feed.xml"_s, w.server.url(u"/moved/feed.xml"_s));
         },
         nullptr},
        {"wrong signature",
         [](UpdateWorld &w, const QByteArray &a) {
             w.publish(u"0.2.0"_s, a);
             // A new TestSigner has a key pair of its own, so the archive's signature is well
             // formed but made by a key the updater wasn't given.
             feedFor(w, w.server.url(archivePath), a.size(), TestSigner().sign(a));
         },
         [](qint64) { return UpdateText::badSignature(); }},
        {"longer than announced",
         [](UpdateWorld &w, const QByteArray &a) {
             w.publish(u"0.2.0"_s, a);
             // For an archive of 1000 bytes the feed announces 999, and the message names 999. The
             // signature is still that of the whole archive, so the length is all that is wrong.
             feedFor(w, w.server.url(archivePath), a.size() - 1, w.signer.sign(a));
         },
         [](qint64 size) { return UpdateText::tooLong(size - 1); }},
        {"shorter than announced",
         [](UpdateWorld &w, const QByteArray &a) {
             w.publish(u"0.2.0"_s, a);
             // 1000 bytes served and 1100 announced give cutShort(1000, 1100).
             feedFor(w, w.server.url(archivePath), a.size() + 100, w.signer.sign(a));
         },
         [](qint64 size) { return UpdateText::cutShort(size, size + 100); }},
        {"cut off on the way",
         [](UpdateWorld &w, const QByteArray &a) {
             w.publish(u"0.2.0"_s, a);
             // The feed and the response's head both announce the full size, but the connection
             // closes halfway: 1000 bytes give cutShort(500, 1000). An odd size rounds down alike
             // here and in the expected sentence.
             w.server.route(archivePath, {200, a, {}, a.size() / 2});
         },
         [](qint64 size) { return UpdateText::cutShort(size / 2, size); }},
        {"archive not found",
         [](UpdateWorld &w, const QByteArray &a) {
             feedFor(w, w.server.url(u"/gone.tar.gz"_s), a.size(), w.signer.sign(a));
         },
         [](qint64) { return UpdateText::downloadStatus(404); }},
        {"archive moved to another origin",
         [](UpdateWorld &w, const QByteArray &a) {
             w.publish(u"0.2.0"_s, a);
             w.elsewhere.route(archivePath, {200, a, {}, -1});
             // The archive over there is whole and its signature holds, so the redirect is the one
             // reason to fail.
             w.server.redirect(archivePath, w.elsewhere.url(archivePath));
         },
         [](qint64) { return UpdateText::downloadRedirected(); }},
        {"feed not found", [](UpdateWorld &, const QByteArray &) {}, [](qint64) { return UpdateText::feedStatus(404); }},
        {"feed moved to another origin",
         [](UpdateWorld &w, const QByteArray &a) {
             w.elsewhere.route(u"/feed.xml"_s, {200, UpdateWorld::feed({{u"0.2.0"_s, w.elsewhere.url(archivePath),
                                                                          a.size(), w.signer.sign(a)}}),
                                                {}, -1});
             w.elsewhere.route(archivePath, {200, a, {}, -1});
             // No signature is served for this feed on either server, yet the sentence expected is
             // the one about the redirect.
             w.server.redirect(u"/feed.xml"_s, w.elsewhere.url(u"/feed.xml"_s));
         },
         [](qint64) { return UpdateText::feedRedirected(); }},
        {"feed is a web page",
         [](UpdateWorld &w, const QByteArray &) {
             // serveFeed() signs the page as well, so its signature holds and it is the reading
             // that fails.
             w.serveFeed("<html><body>Moved</body></html>");
         },
         [](qint64) { return UpdateText::feedUnreadable(u"line 1: the document is not an RSS feed"_s); }},
        {"feed unreachable", [](UpdateWorld &w, const QByteArray &) { w.server.close(); },
         [](qint64) { return u"Inkfence couldn't reach the update feed ("_s; }, true},
        {"certificate not trusted", [](UpdateWorld &w, const QByteArray &a) { w.publish(u"0.2.0"_s, a); },
         [](qint64) { return u"Inkfence couldn't reach the update feed (SSL handshake failed"_s; }, true, false},
        {"archive without the program",
         [](UpdateWorld &w, const QByteArray &) { w.publish(u"0.2.0"_s, w.folderArchive(u"0.2.0"_s, false)); },
         [](qint64) { return UpdateText::unpackFailed(u"it holds no bin/inkfence"_s); }},
        {"archive that isn't a folder install",
         [](UpdateWorld &w, const QByteArray &) { w.publish(u"0.2.0"_s, w.folderArchive(u"0.2.0"_s, true, false)); },
         [](qint64) { return UpdateText::unpackFailed(u"it holds no .inkfence-install"_s); }},
        // The feed names what is offered: nothing of it is read unless its
        // own signature holds.
        {"feed without its signature",
         [](UpdateWorld &w, const QByteArray &a) {
             w.publish(u"0.2.0"_s, a);
             w.server.route(u"/feed.xml.sig"_s, {404, "", {}, -1});
         },
         [](qint64) { return UpdateText::feedNotSigned(); }},
        {"feed signed by another key",
         [](UpdateWorld &w, const QByteArray &a) {
             w.server.route(archivePath, {200, a, {}, -1});
             const TestSigner other;
             // `other` signs the feed, while the archive's signature inside it is by the right
             // key: a good entry doesn't make up for the feed around it.
             w.serveFeed(w.server, u"/feed.xml"_s,
                         UpdateWorld::feed({{u"0.2.0"_s, w.server.url(archivePath), a.size(), w.signer.sign(a)}}),
                         &other);
         },
         [](qint64) { return UpdateText::feedNotSigned(); }},
        // An old release, signed, offered as a newer one: its own marker
        // says which it is.
        {"archive of another release than offered",
         [](UpdateWorld &w, const QByteArray &) {
             const QByteArray old = w.folderArchive(u"0.1.5"_s);
             w.server.route(archivePath, {200, old, {}, -1});
             // Length and signature fit the old archive, so the one thing that gives it away is
             // its marker, which says 0.1.5 where the feed says 99.0.0.
             feedFor(w, w.server.url(archivePath), old.size(), w.signer.sign(old), u"99.0.0"_s);
         },
         [](qint64) { return UpdateText::wrongVersion(u"0.1.5"_s, u"99.0.0"_s); }},
        {"a program that does not start",
         [](UpdateWorld &w, const QByteArray &) { w.publish(u"0.2.0"_s, w.folderArchive(u"0.2.0"_s, true, true, 127)); },
         [](qint64) { return UpdateText::unpackFailed(u"its program does not start"_s); }},
        // Nothing cancels an update once it installs: a trial run that
        // hangs is killed after its bound, and the update fails.
        {"a program that never ends",
         [](UpdateWorld &w, const QByteArray &) {
             w.publish(u"0.2.0"_s, w.folderArchive(u"0.2.0"_s, true, true, 0, w.home.filePath(u"trial.pid"_s)));
         },
         [](qint64) { return UpdateText::unpackFailed(u"its program does not start"_s); }, false, true,
         [](UpdateWorld &w) {
             QFile pidFile(w.home.filePath(u"trial.pid"_s));
             // Waits for contents, not for the file: the shell creates it empty before echo writes
             // the id.
             QTRY_VERIFY_WITH_TIMEOUT(pidFile.size() > 0, 20000);
             QVERIFY(pidFile.open(QIODevice::ReadOnly));
             const QString trial = u"/proc/"_s + QString::fromLatin1(pidFile.readAll().trimmed());
             // Stops one millisecond short of the bound, where the session and the program must
             // both still be alive; the last millisecond then reaches it. Virtual time makes this
             // exact without a real wait. The killed process keeps its /proc entry until it is
             // reaped, hence the retry below.
             w.scheduler.advance(FeedUpdater::trialRunMsecs - 1);
             QVERIFY(!w.updater->canCheck());
             QVERIFY(QFileInfo::exists(trial));
             w.scheduler.advance(1);
             // Killed, not left behind.
             QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(trial), 10000);
         }},
        {"Inkfence may not end now",
         [](UpdateWorld &w, const QByteArray &a) {
             w.publish(u"0.2.0"_s, a);
             // The update gets as far as asking for the relaunch and is refused there, so
             // install() expects one noted relaunch and the old version back in place.
             w.relaunchAllowed = false;
         },
         [](qint64) { return UpdateText::keptRunning(); }},
    };
    return all;
}

} // namespace

// The update service end to end: a feed and archives over HTTPS from a
// server only the test trusts, signed with a key made for the test, into a
// folder install in a temporary home.
class TestFeedUpdaterInstall : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void install_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < cases().size(); ++i)
            QTest::newRow(cases()[i].name) << i;
    }
    void install()
    {
        QFETCH(int, index);
        const Case &c = cases()[index];
        UpdateWorld w;
        const QString folder = w.installFolder(u"0.1.0"_s);
        const QString program = folder + u"/bin/inkfence"_s;
        LinuxInstallation installation(program);
        QCOMPARE(installation.kind(), Installation::Kind::Folder);
        const QByteArray archive = w.folderArchive(u"0.2.0"_s);
        c.arrange(w, archive);
        // Taken after the case is arranged and before the updater exists, so a later difference
        // comes from the session.
        const QStringList before = UpdateWorld::tree(folder);
        w.makeUpdater(&installation,
                      c.trusted ? w.authority.trustingClient() : QSslConfiguration::defaultConfiguration());

        w.updater->checkForUpdates();
        // The session has to be under way already: runSession() waits for canCheck() to be true
        // and would otherwise return before anything happened.
        QVERIFY(!w.updater->canCheck());
        if (c.meanwhile) {
            c.meanwhile(w);
            // A failed QVERIFY inside `meanwhile` returns from that function alone, so the failure
            // has to be looked for here.
            if (QTest::currentTestFailed())
                return;
        }
        w.runSession();

        // Beside the install, only the one it replaced, kept until the new
        // program is up.
        const QStringList beside =
            QDir(QFileInfo(folder).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        // In the order entryList() gives, by name, with the dot first. After a failure the list
        // must hold the install alone, so a half-unpacked folder left beside it fails the test
        // too.
        const QStringList expected =
            c.failure ? QStringList{u"inkfence"_s} : QStringList{u".inkfence.previous"_s, u"inkfence"_s};
        QCOMPARE(beside, expected);
        if (!c.failure) {
            QCOMPARE(UpdateWorld::runs(LinuxInstallation::previousFolder(folder) + u"/bin/inkfence"_s),
                     u"Inkfence 0.1.0"_s);
            QCOMPARE(w.relaunches, QStringList{program});
            QCOMPARE(UpdateWorld::runs(program), u"Inkfence 0.2.0"_s);
            QCOMPARE(w.window.shown, (QStringList{u"checking"_s, u"found 0.2.0 over 0.1.0"_s, u"downloading"_s,
                                                  u"installing"_s, u"dismissed"_s}));
            QCOMPARE(w.window.notes, u"Faster checks."_s);
            QCOMPARE(w.window.lastProgress, std::make_pair(qint64(archive.size()), qint64(archive.size())));
            QCOMPARE(w.delegate.events, (QStringList{u"proceed? 0.2.0 on command"_s, u"found 0.2.0"_s,
                                                     u"chose install"_s, u"relaunch?"_s}));
            QVERIFY(QFileInfo::exists(folder + u"/share/inkfence/notes.txt"_s));
            return;
        }
        const QString sentence = c.failure(archive.size());
        // The whole sentence is compared, except where its end is the transport's own words.
        QVERIFY2(c.prefix ? w.window.message.startsWith(sentence) : w.window.message == sentence,
                 qPrintable(w.window.message));
        QVERIFY(w.window.messageIsProblem);
        QCOMPARE(w.delegate.events.last(), u"aborted: "_s + w.window.message);
        // The running install is as it was, and still runs the old version.
        QCOMPARE(UpdateWorld::tree(folder), before);
        QCOMPARE(UpdateWorld::runs(program), u"Inkfence 0.1.0"_s);
        // Refused relaunches are noted too, so the case that forbids them has one; the other
        // failures end before a relaunch is asked for.
        QCOMPARE(w.relaunches.size(), w.relaunchAllowed ? 0 : 1);
        // A redirect to another origin is refused before anything is asked there.
        QCOMPARE(w.elsewhere.requests(), QStringList());
    }

    // After the update: the install it replaced is kept until the new
    // program has been up a while. A new program that starts and never
    // comes up is undone at its next start, and one that can't be started
    // at all at once; one that comes up stays.
    void aNewProgramThatDoesNotComeUpIsUndone_data()
    {
        QTest::addColumn<QString>("then");
        QTest::addColumn<QString>("runs");
        QTest::newRow("up, then started again") << u"up"_s << u"Inkfence 0.2.0"_s;
        QTest::newRow("started twice, never up") << u"twice"_s << u"Inkfence 0.1.0"_s;
        QTest::newRow("could not be started at all") << u"exec failed"_s << u"Inkfence 0.1.0"_s;
    }
    void aNewProgramThatDoesNotComeUpIsUndone()
    {
        QFETCH(QString, then);
        QFETCH(QString, runs);
        UpdateWorld w;
        const QString folder = w.installFolder(u"0.1.0"_s);
        const QString program = folder + u"/bin/inkfence"_s;
        LinuxInstallation installation(program);
        w.publish(u"0.2.0"_s, w.folderArchive(u"0.2.0"_s));
        w.makeUpdater(&installation, w.authority.trustingClient());
        w.updater->checkForUpdates();
        w.runSession();
        QCOMPARE(UpdateWorld::runs(program), u"Inkfence 0.2.0"_s);

        if (then == u"exec failed"_s) {
            QVERIFY(LinuxInstallation::rollBack(folder));
        } else {
            // The first start after an update: nothing to start instead, so the new program
            // carries on. What happens before the second start, below, decides whether the update
            // stays.
            QCOMPARE(LinuxInstallation::startOfUpdatedProgram(program), std::nullopt);
            if (then == u"up"_s)
                LinuxInstallation::updatedProgramIsUp(program);
            const std::optional<QString> instead = LinuxInstallation::startOfUpdatedProgram(program);
            // A second start without updatedProgramIsUp() in between undoes the update and returns
            // the program to start instead. That is the same path, which now holds 0.1.0 again.
            QCOMPARE(instead, then == u"twice"_s ? std::optional(program) : std::nullopt);
        }
        QCOMPARE(UpdateWorld::runs(program), runs);
        // Gone in all three rows: the old install was either put back in its place or dropped once
        // the new program was up.
        QVERIFY(!QFileInfo::exists(LinuxInstallation::previousFolder(folder)));
        QVERIFY(!QFileInfo::exists(folder + u'/' + QLatin1StringView(LinuxInstallation::pendingNote)));
        // Nothing more to undo.
        QVERIFY(!LinuxInstallation::rollBack(folder));
        QCOMPARE(LinuxInstallation::startOfUpdatedProgram(program), std::nullopt);
    }
};

// A QCoreApplication is enough, since ScriptedWindow shows nothing; the network and the queued
// replies need its event loop.
QTEST_GUILESS_MAIN(TestFeedUpdaterInstall)
#include "tst_feedupdater_install.moc"
