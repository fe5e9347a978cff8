#include "platform/linux/desktop/UnitGuard.h"

#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString service = u"org.freedesktop.systemd1"_s;
const QString path = u"/org/freedesktop/systemd1"_s;
const QString managerInterface = u"org.freedesktop.systemd1.Manager"_s;

// "service.d" for "inkfence.service": drop-ins for every unit of its type.
QString typeDropIns(const QString &unit)
{
    return unit.mid(unit.lastIndexOf(u'.') + 1) + u".d"_s;
}

// The folder if it exists, else the nearest one above it that does, so
// that the folder's making is seen too.
QString nearestExisting(QString folder)
{
    while (!QFileInfo(folder).isDir()) {
        const QString up = QFileInfo(folder).path();
        if (up == folder)
            return {};
        folder = up;
    }
    return folder;
}

} // namespace

QStringList UnitGuard::overridingFolders()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!config.startsWith(u'/'))
        config = QDir::homePath() + u"/.config"_s;
    QStringList folders{config + u"/systemd/user"_s, config + u"/systemd/user.control"_s};
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.startsWith(u'/'))
        folders << runtime + u"/systemd/user"_s << runtime + u"/systemd/user.control"_s
                << runtime + u"/systemd/transient"_s;
    return folders;
}

QStringList UnitGuard::userInstallFolders()
{
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (!data.startsWith(u'/'))
        data = QDir::homePath() + u"/.local/share"_s;
    return {data + u"/systemd/user"_s};
}

QStringList UnitGuard::installedFolders()
{
    QStringList folders = userInstallFolders();
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty())
        dataDirs = u"/usr/local/share:/usr/share"_s;
    for (const QString &dir : dataDirs.split(u':', Qt::SkipEmptyParts)) {
        if (dir.startsWith(u'/'))
            folders << dir + u"/systemd/user"_s;
    }
    folders << u"/usr/local/lib/systemd/user"_s << u"/usr/lib/systemd/user"_s << u"/lib/systemd/user"_s;
    return folders;
}

UnitGuard::UnitGuard(const QDBusConnection &bus, const QString &unit, const Folders &folders, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
    , m_unit(unit)
    , m_folders(folders.overriding)
    , m_installed(folders.installed)
    , m_dropInsOnly(folders.dropInsOnly)
    , m_watcher(new QFileSystemWatcher(this))
{
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        // Watched first: a file made as a folder of it appears is then seen.
        watchFolders();
        check();
    });
    // A file in a folder that could not be watched is caught as the manager
    // starts to reload, which it tells only those subscribed.
    m_bus.connect(service, path, managerInterface, u"Reloading"_s, this, SLOT(check()));
    m_bus.send(QDBusMessage::createMethodCall(service, path, managerInterface, u"Subscribe"_s));
    watchFolders();
    check();
}

void UnitGuard::check()
{
    bool removed = false;
    for (const QString &folder : std::as_const(m_folders)) {
        const QByteArray unit = QFile::encodeName(folder + u'/' + m_unit);
        // A mask, or a copy in front of the unit as installed; a unit put
        // here by hand and nowhere else is the only one there is.
        struct stat unitInfo {};
        if (::lstat(unit.constData(), &unitInfo) == 0 && (S_ISLNK(unitInfo.st_mode) || installedElsewhere(folder)))
            removed |= removeEntry(unit);
        removed |= undoDropIns(folder);
    }
    for (const QString &folder : std::as_const(m_dropInsOnly)) {
        // The user's data folder holds the unit of a folder install there,
        // ours when this program is in that prefix; another install's unit
        // put there is a copy in front of it.
        const QByteArray unit = QFile::encodeName(folder + u'/' + m_unit);
        struct stat unitInfo {};
        if (::lstat(unit.constData(), &unitInfo) == 0 && !isOwnInstall(folder)
            && (S_ISLNK(unitInfo.st_mode) || installedElsewhere(folder)))
            removed |= removeEntry(unit);
        removed |= undoDropIns(folder);
    }
    if (!removed)
        return; // nothing changed: no reload, which would only call us again
    // Not waited for: the manager takes it even when this process is killed
    // right after, and before a kill's restart.
    m_bus.send(QDBusMessage::createMethodCall(service, path, managerInterface, u"Reload"_s));
    Q_EMIT reverted();
}

bool UnitGuard::undoDropIns(const QString &folder)
{
    bool removed = false;
    const QByteArray dropIns = QFile::encodeName(folder + u'/' + m_unit) + ".d";
    struct stat info {};
    if (::lstat(dropIns.constData(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            // Only what a drop-in folder holds: files and links, never what
            // a link points to.
            const QStringList names = QDir(QFile::decodeName(dropIns))
                                          .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            for (const QString &name : names)
                removed |= removeEntry(dropIns + '/' + QFile::encodeName(name));
            removed |= ::rmdir(dropIns.constData()) == 0;
        } else {
            removed |= removeEntry(dropIns);
        }
    }
    const QString everyService = folder + u'/' + typeDropIns(m_unit);
    const QStringList confs = QDir(everyService).entryList({u"*.conf"_s}, QDir::Files | QDir::System | QDir::Hidden);
    for (const QString &name : confs)
        removed |= setAside(QFile::encodeName(everyService + u'/' + name));
    return removed;
}

bool UnitGuard::installedElsewhere(const QString &than) const
{
    return std::any_of(m_installed.cbegin(), m_installed.cend(), [&](const QString &folder) {
        return folder != than && QFileInfo(folder + u'/' + m_unit).isFile();
    });
}

bool UnitGuard::isOwnInstall(const QString &folder)
{
    // <prefix>/share/systemd/user, and this program in <prefix>.
    const QString prefix = QFileInfo(folder + u"/../../.."_s).canonicalFilePath();
    const QString program = QFileInfo(u"/proc/self/exe"_s).canonicalFilePath();
    return !prefix.isEmpty() && program.startsWith(prefix + u'/');
}

bool UnitGuard::setAside(const QByteArray &entry)
{
    struct stat info {};
    if (::lstat(entry.constData(), &info) != 0 || S_ISDIR(info.st_mode))
        return false;
    const QByteArray aside = entry + setAsideSuffix;
    if (::rename(entry.constData(), aside.constData()) == 0)
        return true;
    // A read-only folder of the user's, as for a drop-in of the unit.
    const QByteArray parent = QFile::encodeName(QFileInfo(QFile::decodeName(entry)).path());
    struct stat folderInfo {};
    return (errno == EACCES || errno == EPERM) && ::stat(parent.constData(), &folderInfo) == 0
           && folderInfo.st_uid == ::getuid()
           && ::chmod(parent.constData(), (folderInfo.st_mode & 07777) | S_IRWXU) == 0
           && ::rename(entry.constData(), aside.constData()) == 0;
}

bool UnitGuard::removeEntry(const QByteArray &entry)
{
    struct stat info {};
    if (::lstat(entry.constData(), &info) != 0 || S_ISDIR(info.st_mode))
        return false;
    if (::unlink(entry.constData()) == 0)
        return true;
    // A folder of the user's made read-only to keep the file: it is ours too.
    if (errno == EACCES || errno == EPERM) {
        const QByteArray parent = QFile::encodeName(QFileInfo(QFile::decodeName(entry)).path());
        struct stat folderInfo {};
        if (::stat(parent.constData(), &folderInfo) == 0 && folderInfo.st_uid == ::getuid()
            && ::chmod(parent.constData(), (folderInfo.st_mode & 07777) | S_IRWXU) == 0)
            return ::unlink(entry.constData()) == 0;
    }
    return false;
}

void UnitGuard::watchFolders()
{
    QStringList wanted;
    const QStringList folders = m_folders + m_dropInsOnly;
    for (const QString &folder : folders) {
        const QString existing = nearestExisting(folder);
        if (!existing.isEmpty())
            wanted << existing;
        for (const QString &dropIns : {folder + u'/' + m_unit + u".d"_s, folder + u'/' + typeDropIns(m_unit)}) {
            if (QFileInfo(dropIns).isDir())
                wanted << dropIns;
        }
    }
    wanted.removeDuplicates();
    const QStringList watched = m_watcher->directories();
    for (const QString &folder : watched) {
        if (!wanted.contains(folder))
            m_watcher->removePath(folder);
    }
    for (const QString &folder : std::as_const(wanted)) {
        if (!watched.contains(folder))
            m_watcher->addPath(folder);
    }
}
