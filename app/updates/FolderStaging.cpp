/*
 * Runs tar as a child process to fill a hidden sibling of the install folder, and reports the
 * outcome through finished(). unpack() makes the folder, starts tar and returns; the event loop
 * then feeds the archive to tar's standard input and later calls unpacked(), which checks the
 * result. m_folder also records ownership: while it is set, fail() and the destructor delete that
 * folder, and release() empties it to hand the folder over.
 */
#include "updates/FolderStaging.h"

#include "platform/Installation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

FolderStaging::FolderStaging(const QString &installFolder, QObject *parent)
    : QObject(parent)
    , m_installFolder(installFolder)
{
}

FolderStaging::~FolderStaging()
{
    // Disconnected first, so that killing tar can't call back into unpacked() or fail(); the wait
    // gives tar up to five seconds to end before remove() deletes the folder it writes to.
    if (m_tar) {
        m_tar->disconnect(this);
        m_tar->kill();
        m_tar->waitForFinished(5000);
    }
    remove();
}

QString FolderStaging::program() const
{
    return m_folder + QStringLiteral("/bin/inkfence");
}

QString FolderStaging::version() const
{
    QFile marker(m_folder + QLatin1Char('/') + QLatin1StringView(Installation::folderMarker));
    if (!marker.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(marker.readLine(256)).trimmed();
}

void FolderStaging::unpack(const QByteArray &archive)
{
    const QFileInfo install(m_installFolder);
    // An install at /opt/inkfence is staged in /opt/.inkfence.update- followed by six random
    // characters.
    QTemporaryDir staged(install.absolutePath() + QStringLiteral("/.") + install.fileName()
                         + QStringLiteral(".update-XXXXXX"));
    if (!staged.isValid())
        return fail(staged.errorString());
    // staged is a local, so without this the folder would be deleted when unpack() returns.
    staged.setAutoRemove(false);
    m_folder = staged.path();
    // The new folder takes the place of the old one, and its permissions.
    QFile::setPermissions(m_folder, install.permissions());

    m_tar = new QProcess(this);
    m_tar->setStandardOutputFile(QProcess::nullDevice());
    connect(m_tar, &QProcess::finished, this, &FolderStaging::unpacked);
    connect(m_tar, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            fail(m_tar->errorString());
    });
    // The archive's one top folder becomes the staged folder itself.
    m_tar->start(QStringLiteral("tar"), {QStringLiteral("--extract"), QStringLiteral("--gzip"),
                                          QStringLiteral("--file=-"), QStringLiteral("--directory=") + m_folder,
                                          QStringLiteral("--strip-components=1"), QStringLiteral("--no-same-owner")});
    // The write is only buffered here; the channel closes once all of it is sent, which tar sees
    // as the end of the archive.
    m_tar->write(archive);
    m_tar->closeWriteChannel();
}

void FolderStaging::unpacked()
{
    // With m_tar cleared, fail() below leaves the process alone. deleteLater() waits for the event
    // loop, so tar can still be read in this method.
    QProcess *tar = m_tar;
    m_tar = nullptr;
    tar->deleteLater();
    if (tar->exitStatus() != QProcess::NormalExit || tar->exitCode() != 0) {
        const QString said = QString::fromLocal8Bit(tar->readAllStandardError()).section(QLatin1Char('\n'), 0, 0);
        return fail(said.isEmpty() ? QStringLiteral("tar ended with status %1").arg(tar->exitCode()) : said);
    }
    const QFileInfo program(this->program());
    if (!program.isFile() || !program.isExecutable())
        return fail(QStringLiteral("it holds no bin/inkfence"));
    const QLatin1StringView marker(Installation::folderMarker);
    if (!QFileInfo::exists(m_folder + QLatin1Char('/') + marker))
        return fail(QStringLiteral("it holds no %1").arg(marker));
    Q_EMIT finished(std::nullopt);
}

void FolderStaging::fail(const QString &problem)
{
    if (m_tar) {
        m_tar->disconnect(this);
        m_tar->deleteLater();
        m_tar = nullptr;
    }
    // Deleted before the signal, so a listener finds folder() already empty.
    remove();
    Q_EMIT finished(problem);
}

void FolderStaging::remove()
{
    if (m_folder.isEmpty())
        return;
    QDir(m_folder).removeRecursively();
    m_folder.clear();
}
