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
        folders << runtime + u"/systemd/user"_s << runtime + u"/systemd/user.control"_s;
    return folders;
}

QStringList UnitGuard::installedFolders()
{
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (!data.startsWith(u'/'))
        data = QDir::homePath() + u"/.local/share"_s;
    QStringList folders{data + u"/systemd/user"_s};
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
        const QByteArray dropIns = unit + ".d";
        // A mask, or a copy in front of the unit as installed; a unit put
        // here by hand and nowhere else is the only one there is.
        struct stat unitInfo {};
        if (::lstat(unit.constData(), &unitInfo) == 0 && (S_ISLNK(unitInfo.st_mode) || installedElsewhere()))
            removed |= removeEntry(unit);
        struct stat info {};
        if (::lstat(dropIns.constData(), &info) != 0)
            continue;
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
    if (!removed)
        return; // nothing changed: no reload, which would only call us again
    // Not waited for: the manager takes it even when this process is killed
    // right after, and before a kill's restart.
    m_bus.send(QDBusMessage::createMethodCall(service, path, managerInterface, u"Reload"_s));
    Q_EMIT reverted();
}

bool UnitGuard::installedElsewhere() const
{
    return std::any_of(m_installed.cbegin(), m_installed.cend(),
                       [this](const QString &folder) { return QFileInfo(folder + u'/' + m_unit).isFile(); });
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
    for (const QString &folder : std::as_const(m_folders)) {
        const QString existing = nearestExisting(folder);
        if (!existing.isEmpty())
            wanted << existing;
        const QString dropIns = folder + u'/' + m_unit + u".d"_s;
        if (QFileInfo(dropIns).isDir())
            wanted << dropIns;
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
