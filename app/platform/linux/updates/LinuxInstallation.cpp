/*
 * Finds out how the running program was installed and does the file and process work of an update.
 * In a folder install, keepReplaced leaves an empty note in the replaced install;
 * startOfUpdatedProgram fills it on the first start and rolls back on the next, unless
 * updatedProgramIsUp has deleted the replaced install by then. A package is instead piped to the
 * helper under pkexec or opened in a desktop installer. The kind is worked out once by decide,
 * which kind, folder and keepReplaced call first.
 */
#include "platform/linux/updates/LinuxInstallation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <gnu/libc-version.h>
#include <unistd.h>

namespace {

// access asks the kernel on behalf of the real user, so access lists and read-only mounts count,
// which the permission bits alone would not show.
bool userMayWrite(const QString &path)
{
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// dpkg-query reads *, ? and [ as patterns; a path must match only itself.
QString literalPattern(const QString &path)
{
    QString out;
    for (QChar c : path) {
        // /opt/a[1] becomes /opt/a\[1\]. The backslash is escaped too, or one in the path would
        // escape the character after it.
        if (c == u'*' || c == u'?' || c == u'[' || c == u']' || c == u'\\')
            out += u'\\';
        out += c;
    }
    return out;
}

} // namespace

LinuxInstallation::LinuxInstallation(QString program, QString installHelper)
    : m_program(std::move(program))
    , m_installHelper(std::move(installHelper))
{
    if (m_installHelper.isEmpty()) {
        // Where the package puts it beside the program (and a build, beside
        // its own).
        const QDir bin = QFileInfo(m_program).absoluteDir();
        // A relative folder counts from the program's bin folder. The installed place is tried
        // before the build's; when neither has an executable helper, m_installHelper stays empty
        // and packageHandOff picks the desktop's installer.
        for (const char *folder : {INKFENCE_INSTALL_HOST_DIR, INKFENCE_BUILD_HOST_DIR}) {
            const QString helper =
                QDir::cleanPath(bin.filePath(QString::fromUtf8(folder) + QStringLiteral("/inkfence-install-update")));
            if (QFileInfo(helper).isExecutable()) {
                m_installHelper = helper;
                break;
            }
        }
    }
}

std::optional<QString> LinuxInstallation::folderInstall(const QString &program)
{
    const QFileInfo exe(program);
    // Links are resolved first, so a link to /opt/inkfence/bin/inkfence leads to /opt/inkfence
    // wherever the link sits. A program that does not exist gives an empty path.
    const QString path = exe.canonicalFilePath();
    if (path.isEmpty())
        return std::nullopt;
    const QDir bin = QFileInfo(path).dir();
    if (bin.dirName() != QStringLiteral("bin"))
        return std::nullopt;
    const QString folder = QFileInfo(bin.absolutePath()).absolutePath();
    // /bin/inkfence gives "/" and /usr/bin/inkfence gives "/usr". The slash in the prefix test
    // refuses /usr/local but not a folder such as /usrdata.
    if (folder == QStringLiteral("/") || folder == QStringLiteral("/usr") || folder.startsWith(QStringLiteral("/usr/")))
        return std::nullopt;
    const QFileInfo info(folder);
    if (!QFileInfo::exists(folder + QLatin1Char('/') + QLatin1StringView(folderMarker)) || info.ownerId() != ::getuid())
        return std::nullopt;
    // The parent folder counts as well, because the replaced install is kept there and the swap
    // renames entries in it.
    if (!userMayWrite(folder) || !userMayWrite(bin.absolutePath()) || !userMayWrite(info.absolutePath()))
        return std::nullopt;
    return folder;
}

QString LinuxInstallation::previousFolder(const QString &folder)
{
    const QFileInfo install(folder);
    // /opt/inkfence gives /opt/.inkfence.previous. With both in the same parent folder, renames
    // are enough to keep or bring back an install.
    return install.absolutePath() + QStringLiteral("/.") + install.fileName() + QStringLiteral(".previous");
}

std::optional<QString> LinuxInstallation::startOfUpdatedProgram(const QString &program)
{
    const std::optional<QString> folder = folderInstall(program);
    if (!folder)
        return std::nullopt;
    QFile note(previousFolder(*folder) + QLatin1Char('/') + QLatin1StringView(pendingNote));
    if (!note.exists())
        return std::nullopt;
    // The size of the note is the state: 0 bytes as keepReplaced left it, 8 once a start has
    // written its line.
    if (note.size() > 0) {
        // Started once already and never came up: back to what ran before.
        if (rollBack(*folder))
            return *folder + QStringLiteral("/bin/inkfence");
        return std::nullopt;
    }
    if (note.open(QIODevice::WriteOnly | QIODevice::Append))
        note.write("started\n");
    return std::nullopt;
}

void LinuxInstallation::updatedProgramIsUp(const QString &program)
{
    const std::optional<QString> folder = folderInstall(program);
    if (!folder)
        return;
    const QString previous = previousFolder(*folder);
    // The note is what marks the folder as a replaced install; without it nothing is deleted.
    // After the deletion rollBack has nothing to return to.
    if (QFileInfo::exists(previous + QLatin1Char('/') + QLatin1StringView(pendingNote)))
        QDir(previous).removeRecursively();
}

bool LinuxInstallation::rollBack(const QString &folder)
{
    const QString previous = previousFolder(folder);
    if (!QFileInfo::exists(previous + QLatin1Char('/') + QLatin1StringView(pendingNote)))
        return false;
    LinuxInstallation here(folder + QStringLiteral("/bin/inkfence"));
    // exchangeFolders answers with an error text, so a value means failure, and then neither
    // folder is deleted.
    if (here.exchangeFolders(previous, folder))
        return false;
    // The folder holds the old install again, the note with it; what
    // failed goes.
    QFile::remove(folder + QLatin1Char('/') + QLatin1StringView(pendingNote));
    QDir(previous).removeRecursively();
    return true;
}

std::optional<QString> LinuxInstallation::owningPackage(const QString &path)
{
    const QString dpkgQuery = QStandardPaths::findExecutable(QStringLiteral("dpkg-query"));
    // decide passes an empty path when the program can't be resolved; it ends here, before a
    // process is started.
    if (dpkgQuery.isEmpty() || !path.startsWith(QLatin1Char('/')))
        return std::nullopt;
    QProcess query;
    query.start(dpkgQuery, {QStringLiteral("--search"), literalPattern(path)});
    if (!query.waitForFinished(10000) || query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
        return std::nullopt;
    // "package[, package…]: /path"; diversions say "diversion by …".
    for (const QByteArray &line : query.readAllStandardOutput().split('\n')) {
        if (line.startsWith("diversion ") || !line.endsWith(": " + QFile::encodeName(path)))
            continue;
        // Cut at the first colon, which also drops an architecture: "libfoo:amd64: /usr/lib/x"
        // gives "libfoo". A path that two packages share gives both names, "a, b".
        return QString::fromUtf8(line.left(line.indexOf(':')));
    }
    return std::nullopt;
}

void LinuxInstallation::decide() const
{
    if (m_kind)
        return;
    // The folder test comes first because it needs no process. For the other two kinds m_folder
    // stays empty.
    if (const auto folder = folderInstall(m_program)) {
        m_kind = Kind::Folder;
        m_folder = *folder;
    } else if (owningPackage(QFileInfo(m_program).canonicalFilePath())) {
        m_kind = Kind::SystemPackage;
    } else {
        m_kind = Kind::Elsewhere;
    }
}

Installation::Kind LinuxInstallation::kind() const
{
    decide();
    return *m_kind;
}

QString LinuxInstallation::folder() const
{
    decide();
    return m_folder;
}

QString LinuxInstallation::systemVersion() const
{
    // Releases are built against a C library; an older one can't run them.
    return QString::fromLatin1(gnu_get_libc_version());
}

QString LinuxInstallation::architecture() const
{
    return QSysInfo::currentCpuArchitecture();
}

std::optional<QString> LinuxInstallation::exchangeFolders(const QString &a, const QString &b)
{
    const QByteArray pa = QFile::encodeName(a);
    const QByteArray pb = QFile::encodeName(b);
    // The exchange is one step, so neither name is missing at any moment.
    if (::renameat2(AT_FDCWD, pa.constData(), AT_FDCWD, pb.constData(), RENAME_EXCHANGE) == 0)
        return std::nullopt;
    const int error = errno;
    // Just these two errors lead to the renames below; others, such as a missing folder or a
    // denied permission, are answered as they are.
    if (error != EINVAL && error != ENOSYS)
        return errnoText(error);
    // A file system without exchange: two renames, undone if the second fails.
    const QByteArray aside = pb + ".exchange";
    if (::rename(pb.constData(), aside.constData()) != 0)
        return errnoText(errno);
    if (::rename(pa.constData(), pb.constData()) != 0) {
        // Saved first, because the rename that undoes the first step may overwrite errno.
        const int second = errno;
        ::rename(aside.constData(), pb.constData());
        return errnoText(second);
    }
    if (::rename(aside.constData(), pa.constData()) != 0)
        return errnoText(errno);
    return std::nullopt;
}

std::optional<QString> LinuxInstallation::keepReplaced(const QString &replaced)
{
    decide();
    if (*m_kind != Kind::Folder)
        return QStringLiteral("not a folder install");
    const QString previous = previousFolder(m_folder);
    // rename can't replace a folder that has something in it, so the older one has to go first.
    QDir(previous).removeRecursively(); // an update before this one, long confirmed
    if (::rename(QFile::encodeName(replaced).constData(), QFile::encodeName(previous).constData()) != 0)
        return errnoText(errno);
    QFile note(previous + QLatin1Char('/') + QLatin1StringView(pendingNote));
    // Opening creates the note, empty on purpose: no start has been counted yet. Without the note,
    // startOfUpdatedProgram and rollBack see no update to undo.
    if (!note.open(QIODevice::WriteOnly))
        return note.errorString();
    return std::nullopt;
}

Installation::HandOff LinuxInstallation::packageHandOff() const
{
    const bool apt = !QStandardPaths::findExecutable(QStringLiteral("pkexec")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("apt-get")).isEmpty() && !m_installHelper.isEmpty();
    return apt ? HandOff::InstallThenRelaunch : HandOff::OpenInInstaller;
}

void LinuxInstallation::installPackage(const QByteArray &package, const PackageCheck &check,
                                       std::function<void(const PackageResult &)> done)
{
    auto *process = new QProcess;
    process->setStandardOutputFile(QProcess::nullDevice());
    // Disconnecting first keeps done from being called twice. The process has no parent and this
    // runs inside one of its own signals, hence deleteLater.
    const auto finish = [process, done](const PackageResult &result) {
        process->disconnect();
        process->deleteLater();
        done(result);
    };
    QObject::connect(process, &QProcess::finished, process, [process, finish](int code, QProcess::ExitStatus status) {
        // The root side says why in one line of its own, after whatever
        // apt said.
        const QString prefix = QStringLiteral("inkfence-install-update: ");
        QString said;
        for (const QString &line : QString::fromLocal8Bit(process->readAllStandardError()).split(QLatin1Char('\n'))) {
            // The last matching line wins. "inkfence-install-update: the package is not Inkfence"
            // leaves "the package is not Inkfence".
            if (line.startsWith(prefix))
                said = line.mid(prefix.size()).trimmed();
        }
        // 126 and 127 are pkexec's own statuses for a refused or failed authorization; the
        // helper's own statuses end at 8, so the two don't clash.
        if (status == QProcess::NormalExit && code == 0)
            finish({true, {}});
        else if (status == QProcess::NormalExit && (code == 126 || code == 127))
            finish({false, QStringLiteral("the administrator password was not given")});
        else if (status == QProcess::NormalExit && !said.isEmpty())
            finish({false, said});
        else
            finish({false, QStringLiteral("the installer ended with status %1").arg(code)});
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, finish](QProcess::ProcessError error) {
        // finished does not follow a failed start, so it is reported here. A crash raises both
        // signals and is left to finished.
        if (error == QProcess::FailedToStart)
            finish({false, process->errorString()});
    });
    // The package goes in through standard input: root reads no file of
    // the user's, which any of the user's processes could change while
    // the password is asked for.
    process->start(QStringLiteral("pkexec"),
                   {m_installHelper, check.version, QString::fromLatin1(check.signature.toBase64())});
    // QProcess buffers the bytes until the program runs, and closes the channel once they are
    // written. The helper reads to the end of its input, so without the close it would wait
    // forever.
    process->write(package);
    process->closeWriteChannel();
}

std::optional<QString> LinuxInstallation::openInInstaller(const QString &file)
{
    const QString path = QFileInfo(file).absoluteFilePath();
    // Success means that gio was started, not that it opened the file; xdg-open is tried only when
    // gio can't be started.
    if (QProcess::startDetached(QStringLiteral("gio"), {QStringLiteral("open"), path}))
        return std::nullopt;
    if (QProcess::startDetached(QStringLiteral("xdg-open"), {path}))
        return std::nullopt;
    return QStringLiteral("neither gio nor xdg-open could be started");
}
