/*
 * Sets up what an update session needs inside one test process: HTTPS servers, signed feeds and
 * archives, a folder install in a temporary home, and a FeedUpdater wired to them. A test builds
 * an archive with folderArchive(), serves it with publish() or serveFeed(), calls makeUpdater(),
 * asks for a check and lets runSession() turn the event loop until the session is over. The window
 * and the delegate answer from plain fields the test sets beforehand and write down what they were
 * asked, so whole lists of steps can be compared afterwards.
 */
#pragma once

#include "ManualClock.h"
#include "TestAuthority.h"
#include "TestSigner.h"
#include "TlsServer.h"
#include "VirtualScheduler.h"
#include "platform/Installation.h"
#include "updates/FeedUpdater.h"
#include "updates/UpdateUserDriver.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Shows nothing; keeps what the update service asked to show, and answers
// an offer as the test says, from the event loop as a person would.
class ScriptedWindow final : public UpdateUserDriver {
public:
    std::optional<UpdateChoice> answer = UpdateChoice::Install; // none: the offer stays open
    QStringList shown;
    QString messageTitle;
    QString message;
    bool messageIsProblem = false;
    std::function<void()> cancel;
    // Kept at each offer, even when `answer` is set and a reply is already queued. Call it by hand
    // with `answer` empty, or the service gets two replies to one offer.
    std::function<void(UpdateChoice)> pendingReply;

    void setCancel(std::function<void()> c) override { cancel = std::move(c); }
    void showChecking() override { shown << QStringLiteral("checking"); }
    void showUpdateFound(const Release &release, const QString &running,
                         std::function<void(UpdateChoice)> reply) override
    {
        shown << QStringLiteral("found %1 over %2").arg(release.displayVersion, running);
        notes = release.notes;
        pendingReply = reply;
        if (answer) {
            // Queued, so the reply arrives after this method has returned and the service isn't
            // entered again from within its own call. The choice is copied now: changing `answer`
            // later doesn't alter a reply on its way.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [reply, choice = *answer] { reply(choice); }, Qt::QueuedConnection);
        }
    }
    void showDownloadProgress(qint64 received, qint64 total) override
    {
        lastProgress = {received, total};
        // Progress reports in a row count as one step: five of them after an offer add a single
        // "downloading", however the transfer was split, while `lastProgress` follows each.
        if (shown.isEmpty() || shown.last() != QStringLiteral("downloading"))
            shown << QStringLiteral("downloading");
    }
    void showInstalling() override { shown << QStringLiteral("installing"); }
    void showMessage(const QString &title, const QString &text, bool problem) override
    {
        shown << QStringLiteral("message");
        messageTitle = title;
        message = text;
        messageIsProblem = problem;
    }
    void dismiss() override { shown << QStringLiteral("dismissed"); }

    QString notes;
    std::pair<qint64, qint64> lastProgress{-1, -1};
};

// Says yes to everything unless told it is blocking, and keeps what it was told.
class RecordingDelegate final : public UpdaterDelegate {
public:
    // Refuses both at mayProceed() and at mayRelaunch(); `refuseRelaunch` lets the check through
    // and refuses at the end alone.
    bool blocking = false;
    bool refuseRelaunch = false; // blocking began after the check
    bool gentle = true;
    bool showScheduled = false;
    QStringList events;

    std::optional<UpdateError> mayProceed(const Release &release, UpdateCheck check) override
    {
        events << QStringLiteral("proceed? %1 %2")
                      .arg(release.version, check == UpdateCheck::Scheduled ? QStringLiteral("scheduled")
                                                                            : QStringLiteral("on command"));
        if (blocking)
            return UpdateError{QStringLiteral("test"), 1, QStringLiteral("Blocking.")};
        return std::nullopt;
    }
    void foundValidUpdate(const Release &release) override { events << QStringLiteral("found %1").arg(release.version); }
    void foundNoUpdate() override { events << QStringLiteral("none"); }
    void userChose(UpdateChoice choice, const Release &) override
    {
        events << QStringLiteral("chose %1").arg(choice == UpdateChoice::Install ? QStringLiteral("install")
                                                 : choice == UpdateChoice::Skip  ? QStringLiteral("skip")
                                                                                 : QStringLiteral("dismiss"));
    }
    bool supportsGentleReminders() const override { return gentle; }
    bool shouldShowScheduledUpdate(const Release &release) override
    {
        events << QStringLiteral("show scheduled? %1").arg(release.version);
        return showScheduled;
    }
    bool mayRelaunch() override
    {
        events << QStringLiteral("relaunch?");
        return !blocking && !refuseRelaunch;
    }
    void aborted(const UpdateError &error) override { events << QStringLiteral("aborted: ") + error.description; }
};

// The update service against a local HTTPS server that only it trusts,
// with a throw-away signing key, a manual clock and a temporary home.
struct UpdateWorld {
    UpdateWorld()
        : clock(QDateTime(QDate(2025, 3, 3), QTime(9, 0), Qt::UTC))
        , scheduler(clock)
        , settings(home.filePath(QStringLiteral("config/Inkfence.conf")), QSettings::IniFormat)
    {
        // The servers were built from `authority` before this body runs, so a failure to make the
        // certificates has to end the program here, with its own reason.
        if (!authority.isValid())
            qFatal("test certificates: %s", qPrintable(authority.problem()));
        if (!server.listen() || !elsewhere.listen())
            qFatal("the test servers can't listen");
    }

    // A release as the release step makes it: a .tar.gz with one top folder
    // whose bin/inkfence prints "Inkfence <version>" and whose marker holds
    // the version. With `hangsNotingPid`, the program never ends instead:
    // it writes its process id there and waits.
    QByteArray folderArchive(const QString &version, bool withProgram = true, bool withMarker = true,
                             int programStatus = 0, const QString &hangsNotingPid = {})
    {
        QTemporaryDir dir;
        const QString top = dir.filePath(QStringLiteral("inkfence-") + version);
        QDir().mkpath(top + QStringLiteral("/bin"));
        QDir().mkpath(top + QStringLiteral("/share/inkfence"));
        if (withProgram)
            writeProgram(top + QStringLiteral("/bin/inkfence"), version, programStatus, hangsNotingPid);
        if (withMarker)
            writeFile(top + QLatin1Char('/') + QLatin1StringView(Installation::folderMarker), version.toUtf8() + '\n');
        writeFile(top + QStringLiteral("/share/inkfence/notes.txt"), "Inkfence " + version.toUtf8() + "\n");
        QProcess tar;
        // -C makes the names in the archive start at inkfence-<version> instead of at the
        // temporary path, and "-f -" sends it to standard output, so nothing is left on disk once
        // `dir` is gone.
        tar.start(QStringLiteral("tar"), {QStringLiteral("-C"), dir.path(), QStringLiteral("-czf"), QStringLiteral("-"),
                                          QStringLiteral("inkfence-") + version});
        if (!tar.waitForFinished(30000) || tar.exitCode() != 0)
            qFatal("tar failed");
        return tar.readAllStandardOutput();
    }

    // A folder install in the temporary home, running `version`.
    QString installFolder(const QString &version)
    {
        // The marker and the program match what folderArchive() packs, but notes.txt is left out:
        // if it is there after an update, it came from the archive.
        const QString folder = home.filePath(QStringLiteral("Applications/inkfence"));
        QDir().mkpath(folder + QStringLiteral("/bin"));
        writeProgram(folder + QStringLiteral("/bin/inkfence"), version);
        writeFile(folder + QLatin1Char('/') + QLatin1StringView(Installation::folderMarker), version.toUtf8() + '\n');
        return folder;
    }

    // Length and signature are taken as given, not worked out from an archive, so a test can
    // announce false ones. Callers fill the fields by position: a new one belongs at the end, with
    // a default.
    struct FeedEntry {
        QString version;
        QUrl url;
        qint64 length = 0;
        QByteArray signature;
        QByteArray type = "application/gzip";
        QString notes = QStringLiteral("Faster checks.");
    };
    static QByteArray feed(const QList<FeedEntry> &entries)
    {
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\" xmlns:inkfence=\""
            + QByteArray(ReleaseFeed::xmlNamespace) + "\"><channel><title>Inkfence</title>\n";
        for (const FeedEntry &e : entries) {
            xml += "<item><inkfence:version>" + e.version.toUtf8() + "</inkfence:version><description>"
                + e.notes.toHtmlEscaped().toUtf8() + "</description><enclosure url=\"" + e.url.toEncoded()
                + "\" length=\"" + QByteArray::number(e.length) + "\" type=\"" + e.type + "\" inkfence:edSignature=\""
                + e.signature.toBase64() + "\"/></item>\n";
        }
        return xml + "</channel></rss>\n";
    }

    // Serves a feed at `path` of `on`, and its signature beside it (by the
    // test's key unless another signer is given).
    void serveFeed(TlsServer &on, const QString &path, const QByteArray &xml, const TestSigner *by = nullptr)
    {
        on.route(path, {200, xml, {}, -1});
        // The signature covers the exact bytes of `xml`, so a route that later serves other bytes
        // at `path` needs a new signature beside it.
        on.route(path + QStringLiteral(".sig"), {200, (by ? *by : signer).sign(xml).toBase64() + '\n', {}, -1});
    }
    void serveFeed(const QByteArray &xml) { serveFeed(server, QStringLiteral("/feed.xml"), xml); }

    // Serves `archive` at /inkfence-<version>.tar.gz and a feed naming it.
    void publish(const QString &version, const QByteArray &archive)
    {
        const QString path = QStringLiteral("/inkfence-%1.tar.gz").arg(version);
        server.route(path, {200, archive, {}, -1});
        // Length and signature come from the bytes being served, so the entry holds. This
        // signature is the archive's; serveFeed() makes a second one for the feed.
        serveFeed(feed({{version, server.url(path), archive.size(), signer.sign(archive)}}));
    }

    void makeUpdater(Installation *installation, const QSslConfiguration &tls)
    {
        // The running version given here is 0.1.0, whatever installFolder() was told, so the two
        // should agree. The address carries the port the server got in the constructor; what is
        // served there may still change until the check.
        const BuildInfo build{QStringLiteral("0.1.0"), QStringLiteral("0.1.0"),
                              server.url(QStringLiteral("/feed.xml")).toString(), signer.publicKeyBase64()};
        updater = std::make_unique<FeedUpdater>(
            FeedUpdater::Services{*UpdateSetup::from(build.feed, build.publicKey), build, settings, clock, scheduler,
                                  installation, window,
                                  [this](const QString &program) {
                                      relaunches << program;
                                      return relaunchAllowed;
                                  },
                                  home.filePath(QStringLiteral("cache/updates")), tls},
            delegate);
        QVERIFY(!updater->start());
    }

    // Lets the service run until its session has ended.
    void runSession()
    {
        // canCheck() is false while a session runs, so call this after checkForUpdates(); earlier
        // it would return at once. The 30 seconds are real time, apart from the manual clock, and
        // the waiting turns the event loop that the servers and queued replies need.
        QTRY_VERIFY_WITH_TIMEOUT(updater->canCheck(), 30000);
    }

    // Every file under `folder` with a digest of its contents and its mode.
    static QStringList tree(const QString &folder)
    {
        QStringList out;
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            QByteArray digest;
            // Folders, which are listed too, get an empty digest and are compared by name and
            // mode. A file's digest is cut to 16 hex digits, the first 8 bytes of the hash.
            if (it.fileInfo().isFile() && file.open(QIODevice::ReadOnly))
                digest = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex().left(16);
            out << QDir(folder).relativeFilePath(path) + QLatin1Char(' ') + QString::fromLatin1(digest)
                    + QLatin1Char(' ') + QString::number(int(it.fileInfo().permissions()), 16);
        }
        out.sort();
        return out;
    }

    // What `program` prints when run.
    static QString runs(const QString &program)
    {
        QProcess p;
        p.start(program, {});
        // A program that can't be started ends here as well, since waitForFinished() returns false
        // for it.
        if (!p.waitForFinished(10000))
            return QStringLiteral("(did not finish)");
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("can't write %s", qPrintable(path));
    }
    // A program that prints its version, and ends with `status`; or, with
    // `hangsNotingPid`, one that notes its process id there and never ends.
    static void writeProgram(const QString &path, const QString &version, int status = 0,
                             const QString &hangsNotingPid = {})
    {
        // exec puts sleep in the shell's place under the same process id, so the id noted by `echo
        // $$` is that of the process that hangs, and killing it leaves no child behind.
        if (!hangsNotingPid.isEmpty())
            writeFile(path, "#!/bin/sh\necho $$ > '" + QFile::encodeName(hangsNotingPid) + "'\nexec sleep 3600\n");
        else
            writeFile(path, "#!/bin/sh\necho \"Inkfence " + version.toUtf8() + "\"\nexit " + QByteArray::number(status) + "\n");
        // Set after the writing, since the file has to exist. tar keeps the mode, so the archived
        // program is executable too.
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeUser);
    }

    // The order of these members matters: they are built from top to bottom, so `authority` comes
    // before the servers, `home` before `settings` and `clock` before `scheduler`. `updater` is
    // last and so is destroyed first, while the members it was given still exist.
    TestAuthority authority;
    TlsServer server{authority};
    TlsServer elsewhere{authority}; // another origin: another port
    TestSigner signer;
    QTemporaryDir home;
    ManualClock clock;
    VirtualScheduler scheduler;
    QSettings settings;
    ScriptedWindow window;
    RecordingDelegate delegate;
    QStringList relaunches;
    bool relaunchAllowed = true;
    std::unique_ptr<FeedUpdater> updater;
};
