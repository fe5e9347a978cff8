// The second half of an update session: download, verification and
// installation of the release the user chose to install.
#include "updates/FeedUpdater.h"

#include "platform/Installation.h"
#include "updates/ArchiveCheck.h"
#include "updates/FolderStaging.h"
#include "updates/UpdateText.h"
#include "updates/UpdateUserDriver.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QSaveFile>

// Needs an offer in the session, which chosen has checked before calling this.
void FeedUpdater::download()
{
    const ReleaseArchive archive = m_session.offer->archive;
    setState(State::Downloading);
    m_s.ui.showDownloadProgress(0, archive.length);
    // One byte more than announced is enough to know it's the wrong file.
    m_download = std::make_unique<UpdateDownload>(*m_network, archive.url,
                                                  UpdateDownload::Options{m_s.tls, 30000, archive.length});
    // This reads the session's offer, so the download must not outlive the session; cancel
    // therefore destroys the download before finish clears the offer.
    connect(m_download.get(), &UpdateDownload::progress, this, [this](qint64 received, qint64) {
        m_s.ui.showDownloadProgress(received, m_session.offer->archive.length);
    });
    connect(m_download.get(), &UpdateDownload::finished, this, &FeedUpdater::archiveArrived);
}

void FeedUpdater::archiveArrived(const DownloadResult &result)
{
    // Deleted later for the same reason as in feedArrived: its signal is still running.
    m_download.release()->deleteLater();
    const ReleaseArchive archive = m_session.offer->archive;
    if (const auto *u = std::get_if<Download::Unreachable>(&result))
        return fail(UpdateText::downloadUnreachable(u->reason));
    if (const auto *s = std::get_if<Download::Status>(&result))
        return fail(UpdateText::downloadStatus(s->code));
    if (std::holds_alternative<Download::Redirected>(result))
        return fail(UpdateText::downloadRedirected());
    if (std::holds_alternative<Download::TooLarge>(result))
        return fail(UpdateText::tooLong(archive.length));
    if (const auto *c = std::get_if<Download::CutShort>(&result))
        return fail(UpdateText::cutShort(c->received, archive.length));

    // The other outcomes have returned by now. std::get throws if a new alternative is added
    // without a case above.
    const QByteArray bytes = std::get<Download::Body>(result).bytes;
    // The bytes are still only in memory here; nothing is written to disk or unpacked before the
    // verdict.
    switch (ArchiveCheck::check(bytes, archive, m_s.setup.publicKey)) {
    case ArchiveCheck::Verdict::CutShort:
        return fail(UpdateText::cutShort(bytes.size(), archive.length));
    case ArchiveCheck::Verdict::WrongLength:
        return fail(UpdateText::wrongLength(bytes.size(), archive.length));
    case ArchiveCheck::Verdict::BadSignature:
        return fail(UpdateText::badSignature());
    case ArchiveCheck::Verdict::Good:
        break;
    }
    // From this state on cancel does nothing, while fail still shows its message, even in a
    // session that began as a scheduled check.
    setState(State::Installing);
    m_s.ui.showInstalling();
    if (archive.kind == ReleaseArchive::Kind::DebianPackage)
        installPackage(bytes);
    else
        installFolder(bytes);
}

void FeedUpdater::installFolder(const QByteArray &archive)
{
    // Tested again because archiveKind also answers folder archive when there is no installation
    // or it is of another kind.
    if (!m_s.installation || m_s.installation->kind() != Installation::Kind::Folder)
        return fail(UpdateText::cannotUpdateHere());
    m_staging = std::make_unique<FolderStaging>(m_s.installation->folder());
    // Connected before unpack starts, so a result that comes at once is not missed.
    connect(m_staging.get(), &FolderStaging::finished, this, &FeedUpdater::staged);
    m_staging->unpack(archive);
}

void FeedUpdater::staged(const std::optional<QString> &problem)
{
    if (problem)
        return fail(UpdateText::unpackFailed(*problem));
    // The archive's own version, read once its signature held: an archive
    // of another release offered as this one is not put in place.
    const QString offered = m_session.offer->release.version;
    if (const QString found = m_staging->version(); found != offered)
        return fail(UpdateText::wrongVersion(found.isEmpty() ? QStringLiteral("none") : found, offered));
    // A program that can't even start (a library missing, another
    // architecture) is never put in place.
    auto *trial = new QProcess(this);
    trial->setStandardOutputFile(QProcess::nullDevice());
    trial->setStandardErrorFile(QProcess::nullDevice());
    // One that hangs would hold the update in Installing, which nothing
    // cancels: it is killed after a while and counts as not starting. The
    // guard is the trial itself, gone with this updater.
    const QPointer<QProcess> guard(trial);
    const Scheduler::TimerId bound = m_s.scheduler.after(trialRunMsecs, [this, guard] {
        if (!guard)
            return;
        guard->disconnect(this);
        guard->kill();
        guard->deleteLater(); // its destructor reaps the killed process
        fail(UpdateText::unpackFailed(QStringLiteral("its program does not start")));
    });
    connect(trial, &QProcess::finished, this, [this, trial, bound](int code, QProcess::ExitStatus status) {
        m_s.scheduler.cancel(bound);
        trial->deleteLater();
        if (status != QProcess::NormalExit || code != 0)
            return fail(UpdateText::unpackFailed(QStringLiteral("its program does not start")));
        putInPlace();
    });
    connect(trial, &QProcess::errorOccurred, this, [this, trial, bound](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        m_s.scheduler.cancel(bound);
        trial->deleteLater();
        fail(UpdateText::unpackFailed(QStringLiteral("its program does not start")));
    });
    trial->start(m_staging->program(), {QStringLiteral("--version")});
}

void FeedUpdater::putInPlace()
{
    if (!m_delegate.mayRelaunch()) {
        // Blocking began meanwhile: the application said why itself, and
        // will offer the update again.
        m_staging.reset();
        m_s.ui.dismiss();
        return finish();
    }
    const QString folder = m_s.installation->folder();
    const QString staged = m_staging->folder();
    if (const auto failure = m_s.installation->exchangeFolders(staged, folder))
        return fail(UpdateText::replaceFailed(*failure));
    if (!m_s.relaunch(folder + QStringLiteral("/bin/inkfence"))) {
        // The exchange is undone, so the program that keeps running keeps its folder.
        m_s.installation->exchangeFolders(staged, folder);
        return fail(UpdateText::keptRunning());
    }
    // The staged folder now holds the old install: kept until the new
    // program is up, to go back to when it does not come up.
    if (m_s.installation->keepReplaced(staged))
        m_staging->remove();
    else
        m_staging->release();
    m_staging.reset();
    m_s.ui.dismiss();
    finish();
}

void FeedUpdater::installPackage(const QByteArray &archive)
{
    if (!m_s.installation || m_s.installation->kind() != Installation::Kind::SystemPackage)
        return fail(UpdateText::cannotUpdateHere());
    const ReleaseArchive &target = m_session.offer->archive;
    if (m_s.installation->packageHandOff() == Installation::HandOff::InstallThenRelaunch) {
        if (!m_delegate.mayRelaunch()) {
            m_s.ui.dismiss();
            return finish();
        }
        // Checked again by the installing side, with its own key, against
        // the version offered.
        QPointer<FeedUpdater> self(this);
        m_s.installation->installPackage(
            archive, Installation::PackageCheck{m_session.offer->release.version, target.signature},
            [self](const Installation::PackageResult &result) {
                if (self)
                    self->packageInstalled(result.installed, result.problem);
            });
        return;
    }
    QString name = QFileInfo(target.url.path()).fileName();
    if (!name.endsWith(QStringLiteral(".deb")) || name.startsWith(QLatin1Char('.')))
        name = QStringLiteral("inkfence-update.deb");
    if (!QDir().mkpath(m_s.packageFolder))
        return fail(UpdateText::packageNotKept(QStringLiteral("no folder at %1").arg(m_s.packageFolder)));
    const QString file = QDir(m_s.packageFolder).filePath(name);
    QSaveFile save(file);
    if (!save.open(QIODevice::WriteOnly) || save.write(archive) != archive.size() || !save.commit())
        return fail(UpdateText::packageNotKept(save.errorString()));

    // The user finishes in the desktop's installer; nothing here ends or
    // waits.
    if (const auto problem = m_s.installation->openInInstaller(file))
        return fail(UpdateText::packageNotInstalled(*problem));
    m_s.ui.showMessage(UpdateText::handedOverTitle(),
                       UpdateText::handedOverText(m_session.offer->release.displayVersion), false);
    finish();
}

void FeedUpdater::packageInstalled(bool installed, const QString &problem)
{
    if (!installed)
        return fail(UpdateText::packageNotInstalled(problem));
    if (!m_s.relaunch(m_s.installation->program())) {
        // Installed, but Inkfence may not end now: the new version waits
        // for the next start.
        const QString sentence = UpdateText::packageInstalledForNextStart();
        m_delegate.aborted(UpdateError{QString::fromLatin1(errorDomain), 3, sentence});
        m_s.ui.showMessage(UpdateText::installedTitle(), sentence, false);
        return finish();
    }
    m_s.ui.dismiss();
    finish();
}
