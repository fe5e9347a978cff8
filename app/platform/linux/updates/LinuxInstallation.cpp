/*
 * Works out how the program at m_program was installed and carries out the system's side of an
 * update. kind() and folder() both go through decide(), which tests for a user-owned folder first,
 * then asks dpkg, and keeps the answer. The other methods leave that state alone:
 * exchangeFolders() swaps two paths, while installPackage() and openInInstaller() pass a package
 * file on, with packageHandOff() telling which of the two suits the system. An empty optional
 * means success from exchangeFolders() and openInInstaller(), but "no" from the two detection
 * methods.
 */
#include "platform/linux/updates/LinuxInstallation.h"

#include <QDir>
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
        // "/opt/a[1]" becomes "/opt/a\[1\]". The backslash is escaped as well, since it is the
        // escape character itself.
        if (c == u'*' || c == u'?' || c == u'[' || c == u']' || c == u'\\')
            out += u'\\';
        out += c;
    }
    return out;
}

} // namespace

LinuxInstallation::LinuxInstallation(QString program)
    : m_program(std::move(program))
{
}

std::optional<QString> LinuxInstallation::folderInstall(const QString &program)
{
    const QFileInfo exe(program);
    // Links are resolved first, so a link placed elsewhere still leads to the real folder. The
    // path is empty if the program doesn't exist.
    const QString path = exe.canonicalFilePath();
    if (path.isEmpty())
        return std::nullopt;
    const QDir bin = QFileInfo(path).dir();
    if (bin.dirName() != QStringLiteral("bin"))
        return std::nullopt;
    // For /home/u/app/bin/prog, bin is /home/u/app/bin and this gives /home/u/app.
    const QString folder = QFileInfo(bin.absolutePath()).absolutePath();
    if (folder == QStringLiteral("/") || folder == QStringLiteral("/usr") || folder.startsWith(QStringLiteral("/usr/")))
        return std::nullopt;
    const QFileInfo info(folder);
    if (!QFileInfo::exists(folder + QLatin1Char('/') + QLatin1StringView(folderMarker)) || info.ownerId() != ::getuid())
        return std::nullopt;
    // Renaming the folder changes its parent's entries, so the parent must be writable too.
    if (!userMayWrite(folder) || !userMayWrite(bin.absolutePath()) || !userMayWrite(info.absolutePath()))
        return std::nullopt;
    return folder;
}

std::optional<QString> LinuxInstallation::owningPackage(const QString &path)
{
    const QString dpkgQuery = QStandardPaths::findExecutable(QStringLiteral("dpkg-query"));
    // decide() passes an empty path when the program doesn't exist, and that ends here.
    if (dpkgQuery.isEmpty() || !path.startsWith(QLatin1Char('/')))
        return std::nullopt;
    QProcess query;
    query.start(dpkgQuery, {QStringLiteral("--search"), literalPattern(path)});
    // A path that no package owns also gives a nonzero exit code. The caller is blocked meanwhile,
    // for about ten seconds at worst.
    if (!query.waitForFinished(10000) || query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
        return std::nullopt;
    // "package[, package…]: /path"; diversions say "diversion by …".
    for (const QByteArray &line : query.readAllStandardOutput().split('\n')) {
        if (line.startsWith("diversion ") || !line.endsWith(": " + QFile::encodeName(path)))
            continue;
        // Cutting at the first colon also drops an architecture: "foo:amd64: /usr/bin/foo" gives
        // "foo".
        return QString::fromUtf8(line.left(line.indexOf(':')));
    }
    return std::nullopt;
}

void LinuxInstallation::decide() const
{
    // The package query can be slow, so it runs at most once per object; later changes on disk go
    // unnoticed.
    if (m_kind)
        return;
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
    // The folder stays empty unless the kind is Folder.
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
    // Both paths must exist. The kernel swaps them in one step, so neither name is missing at any
    // moment.
    if (::renameat2(AT_FDCWD, pa.constData(), AT_FDCWD, pb.constData(), RENAME_EXCHANGE) == 0)
        return std::nullopt;
    const int error = errno;
    // These two errors can mean that the exchange is not supported, so the fallback is tried. Any
    // other is reported at once.
    if (error != EINVAL && error != ENOSYS)
        return errnoText(error);
    // A file system without exchange: two renames, undone if the second fails.
    const QByteArray aside = pb + ".exchange";
    // From here until the next rename nothing exists at b, so this route is not atomic.
    if (::rename(pb.constData(), aside.constData()) != 0)
        return errnoText(errno);
    if (::rename(pa.constData(), pb.constData()) != 0) {
        // Saved first because the undoing rename may overwrite errno.
        const int second = errno;
        ::rename(aside.constData(), pb.constData());
        return errnoText(second);
    }
    // An error here differs from those above: b already holds what was at a, and b's former
    // content is still under the ".exchange" name.
    if (::rename(aside.constData(), pa.constData()) != 0)
        return errnoText(errno);
    return std::nullopt;
}

Installation::HandOff LinuxInstallation::packageHandOff() const
{
    // Both are needed, as pkexec obtains the administrator's rights and apt-get does the
    // installing.
    const bool apt = !QStandardPaths::findExecutable(QStringLiteral("pkexec")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("apt-get")).isEmpty();
    return apt ? HandOff::InstallThenRelaunch : HandOff::OpenInInstaller;
}

void LinuxInstallation::installPackage(const QString &file, std::function<void(const PackageResult &)> done)
{
    // The process has no parent and outlives this call; finish disposes of it.
    auto *process = new QProcess;
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    const auto finish = [process, done](const PackageResult &result) {
        // Disconnecting first keeps done from being called twice. Deletion is deferred because
        // this runs inside one of the process's own signals.
        process->disconnect();
        process->deleteLater();
        done(result);
    };
    QObject::connect(process, &QProcess::finished, process, [process, finish](int code, QProcess::ExitStatus status) {
        // pkexec passes on apt-get's status, but uses 126 and 127 itself when authorization was
        // dismissed or not obtained.
        if (status == QProcess::NormalExit && code == 0)
            finish({true, {}});
        else if (status == QProcess::NormalExit && (code == 126 || code == 127))
            finish({false, QStringLiteral("the administrator password was not given")});
        else
            finish({false, QStringLiteral("apt-get ended with status %1").arg(code)});
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, finish](QProcess::ProcessError error) {
        // A failed start is the one error with no finished signal after it. A crash raises both
        // and is reported there.
        if (error == QProcess::FailedToStart)
            finish({false, process->errorString()});
    });
    // apt-get takes a path to a .deb in place of a package name.
    process->start(QStringLiteral("pkexec"),
                   {QStringLiteral("apt-get"), QStringLiteral("install"), QStringLiteral("--yes"),
                    QFileInfo(file).absoluteFilePath()});
}

std::optional<QString> LinuxInstallation::openInInstaller(const QString &file)
{
    const QString path = QFileInfo(file).absoluteFilePath();
    // Success means only that the helper was started; whether it opened the package is not known
    // here.
    if (QProcess::startDetached(QStringLiteral("gio"), {QStringLiteral("open"), path}))
        return std::nullopt;
    if (QProcess::startDetached(QStringLiteral("xdg-open"), {path}))
        return std::nullopt;
    return QStringLiteral("neither gio nor xdg-open could be started");
}
