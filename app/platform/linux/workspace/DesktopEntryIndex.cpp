#include "platform/linux/workspace/DesktopEntryIndex.h"

#include "platform/linux/workspace/AppAliases.h"
#include "platform/linux/workspace/DesktopExec.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>

namespace {

constexpr int maxDepth = 4;          // kde4/ and the like go one level down
constexpr int maxEntries = 20000;    // far beyond any real system; bounds a runaway tree
constexpr qsizetype commBytes = 15;  // the kernel's TASK_COMM_LEN less its terminator

QString fileName(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Cuts bytes, not characters, as the kernel does: "gnome-control-center" becomes
// "gnome-control-c". A character split by the cut decodes the same way here and in match(), so the
// keys still agree.
QString commKey(const QString &name)
{
    return QString::fromUtf8(name.toUtf8().left(commBytes));
}

// Programs here are shared by everything; a folder of its own (/opt/<app>,
// /usr/lib/<app>) says which app a binary belongs to.
bool isSharedFolder(const QString &folder)
{
    static const QStringList shared{
        QStringLiteral("/bin"),           QStringLiteral("/sbin"),       QStringLiteral("/usr/bin"),
        QStringLiteral("/usr/sbin"),      QStringLiteral("/usr/local/bin"), QStringLiteral("/usr/local/sbin"),
        QStringLiteral("/usr/games"),     QStringLiteral("/usr/local/games"), QStringLiteral("/snap/bin"),
        QStringLiteral("/usr/lib"),       QStringLiteral("/usr/libexec"), QStringLiteral("/usr/local/lib"),
    };
    // /usr/lib/x86_64-linux-gnu is shared, but a subfolder such as /usr/lib/x86_64-linux-gnu/foo
    // is not.
    return folder.isEmpty() || shared.contains(folder) || folder.contains(QLatin1String("/libexec"))
           || folder.endsWith(QLatin1String("/.local/bin")) || folder.endsWith(QLatin1String("-linux-gnu"));
}

void walk(const QString &root, const QString &folder, int depth, QStringList &folders,
          QList<std::pair<QString, QString>> &files)
{
    // Recorded before anything is listed, so that even an empty folder is among foldersRead() and
    // can be watched.
    folders.append(folder);
    const QDir dir(folder);
    QFileInfoList list = dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Readable,
                                           QDir::Unsorted);
    // Byte order, not the locale's: the same files give the same index.
    std::sort(list.begin(), list.end(),
              [](const QFileInfo &a, const QFileInfo &b) { return a.fileName() < b.fileName(); });
    for (const QFileInfo &info : list) {
        if (files.size() >= maxEntries)
            return;
        if (info.isDir()) {
            // Linked folders are not followed, which rules out cycles through links; linked
            // .desktop files are still taken.
            if (depth < maxDepth && !info.isSymLink())
                walk(root, info.filePath(), depth + 1, folders, files);
            continue;
        }
        if (!info.fileName().endsWith(QLatin1String(".desktop")))
            continue;
        // The root comes from cleanPath and has no trailing slash, hence the one extra character;
        // the chop below removes the 8 of ".desktop".
        QString relative = info.filePath().mid(root.size() + 1);
        relative.chop(8);
        files.append({relative.replace(QLatin1Char('/'), QLatin1Char('-')), info.filePath()});
    }
}

} // namespace

DesktopEntryIndex DesktopEntryIndex::scan(const QStringList &dataDirs)
{
    DesktopEntryIndex index;
    QSet<QString> seen;
    for (const QString &dataDir : dataDirs) {
        const QString applications = QDir::cleanPath(dataDir + QStringLiteral("/applications"));
        if (index.m_dirs.contains(applications))
            continue;
        index.m_dirs.append(applications);
        if (!QFileInfo(applications).isDir())
            continue;
        QList<std::pair<QString, QString>> files;
        walk(applications, applications, 0, index.m_folders, files);
        for (const auto &[entryId, file] : files) {
            // A file that is no application entry at all hides nothing.
            const auto entry = DesktopEntryFile::read(file);
            if (!entry)
                continue;
            index.m_every.append(IndexedApp{entryId, AppAliases::canonical(entryId), file, *entry, false});
            if (seen.contains(entryId))
                continue;
            seen.insert(entryId);
            if (!entry->hidden)
                index.add(entryId, file, *entry);
        }
    }
    return index;
}

void DesktopEntryIndex::add(const QString &entryId, const QString &file, const DesktopEntry &entry)
{
    IndexedApp app{entryId, AppAliases::canonical(entryId), file, entry, !entry.noDisplay};
    // A missing TryExec program only unlists the app. It stays in the maps, so a process can still
    // be matched to it.
    if (!entry.tryExec.isEmpty() && QStandardPaths::findExecutable(entry.tryExec).isEmpty())
        app.listed = false;
    const qsizetype at = m_apps.size();
    m_apps.append(app);
    m_byEntryId.insert(app.entryId, at);
    // A listed entry speaks for its id over one that is not shown.
    const auto existing = m_byId.constFind(app.id);
    // If firefox is NoDisplay and org.mozilla.firefox is listed, both have one canonical id and
    // the later, listed entry takes it over. Once a listed entry holds the id, nothing replaces
    // it.
    if (existing == m_byId.cend() || (!m_apps[*existing].listed && app.listed))
        m_byId.insert(app.id, at);
    indexPrograms(at);
}

void DesktopEntryIndex::indexPrograms(qsizetype at)
{
    const IndexedApp &app = m_apps[at];
    QStringList programs;
    if (const auto args = DesktopExec::split(app.entry.exec))
        programs.append(DesktopExec::program(*args));
    programs.append(app.entry.tryExec);
    // A set, since Exec and TryExec often name the same program and the position should be filed
    // once per name.
    QSet<QString> names;
    for (const QString &program : std::as_const(programs)) {
        // Filed under its interpreter, an app would claim unrelated scripts that the same
        // interpreter runs.
        if (program.isEmpty() || DesktopExec::isInterpreter(fileName(program)))
            continue;
        names.insert(fileName(program));
        // /usr/bin/google-chrome-stable is a link to /opt/google/chrome/google-chrome,
        // which starts /opt/google/chrome/chrome.
        const QString found = program.contains(QLatin1Char('/')) ? program
                                                                 : QStandardPaths::findExecutable(program);
        const QString real = found.isEmpty() ? QString() : QFileInfo(found).canonicalFilePath();
        if (!real.isEmpty()) {
            names.insert(fileName(real));
            const QString folder = QFileInfo(real).path();
            if (!isSharedFolder(folder)) {
                QList<qsizetype> &owners = m_byFolder[folder];
                // match() trusts a folder only when it has exactly one owner, so an app whose Exec
                // and TryExec both lie in /opt/foo must count once.
                if (!owners.contains(at))
                    owners.append(at);
            }
        }
    }
    for (const QString &name : std::as_const(names)) {
        m_byProgram[name].append(at);
        // Names of up to 15 bytes reach comm uncut and are found through m_byProgram.
        if (name.toUtf8().size() > commBytes)
            m_byComm[commKey(name)].append(at);
    }
    QSet<QString> aliases{app.entryId.toLower()};
    if (!app.entry.startupWMClass.isEmpty())
        aliases.insert(app.entry.startupWMClass.toLower());
    if (!app.entry.name.contains(QLatin1Char(' ')))
        aliases.insert(app.entry.name.toLower());
    for (const QString &alias : std::as_const(aliases))
        m_byName[alias].append(at);
}

// Null for an unknown id. The pointer leads into m_apps, so it must not outlive this index or be
// kept across a change to it.
const IndexedApp *DesktopEntryIndex::app(const QString &id) const
{
    const auto it = m_byId.constFind(id);
    return it == m_byId.cend() ? nullptr : &m_apps[*it];
}

QList<const IndexedApp *> DesktopEntryIndex::everyEntryOf(const QString &id) const
{
    QList<const IndexedApp *> entries;
    for (const IndexedApp &app : m_every) {
        if (app.id == id)
            entries.append(&app);
    }
    return entries;
}

const IndexedApp *DesktopEntryIndex::entry(const QString &entryId) const
{
    const auto it = m_byEntryId.constFind(entryId);
    return it == m_byEntryId.cend() ? nullptr : &m_apps[*it];
}

QString DesktopEntryIndex::entryIdOf(const QString &filePath) const
{
    const QString clean = QDir::cleanPath(filePath);
    for (const QString &dir : m_dirs) {
        // The added slash keeps a sibling such as /usr/share/applications-old from passing as
        // /usr/share/applications.
        if (clean.startsWith(dir + QLatin1Char('/'))) {
            QString relative = clean.mid(dir.size() + 1);
            if (relative.endsWith(QLatin1String(".desktop")))
                relative.chop(8);
            return relative.replace(QLatin1Char('/'), QLatin1Char('-'));
        }
    }
    QString name = fileName(clean);
    if (name.endsWith(QLatin1String(".desktop")))
        name.chop(8);
    return name;
}

std::optional<QString> DesktopEntryIndex::pick(const QList<qsizetype> &candidates) const
{
    if (candidates.isEmpty())
        return std::nullopt;
    // Candidates stand in scan order, so the first listed one is also the one of highest
    // precedence; unlisted apps answer only when no listed one does.
    for (qsizetype at : candidates) {
        if (m_apps[at].listed)
            return m_apps[at].id;
    }
    return m_apps[candidates.first()].id;
}

std::optional<QString> DesktopEntryIndex::lookup(const QHash<QString, QList<qsizetype>> &map,
                                                 const QString &key) const
{
    if (key.isEmpty())
        return std::nullopt;
    const auto it = map.constFind(key);
    return it == map.cend() ? std::nullopt : pick(*it);
}

std::optional<QString> DesktopEntryIndex::match(const ProcessNames &names) const
{
    // A shell or an interpreter says nothing of the app it runs for.
    auto usable = [](const QString &name) { return DesktopExec::isInterpreter(name) ? QString() : name; };
    const QString exe = usable(fileName(names.exe));
    const QString script = fileName(names.script);
    const QString argv0 = usable(fileName(names.argv0));
    const QString comm = usable(QString::fromUtf8(names.comm));

    // All four names are tried as programs before any is tried as an alias, so an exact program
    // name beats another app's window class or title.
    for (const QString &name : {exe, script, argv0, comm}) {
        if (auto id = lookup(m_byProgram, name))
            return id;
    }
    // Only a comm that fills all 15 bytes can have been cut; a shorter one is complete and has
    // already been looked up.
    if (names.comm.size() == commBytes) {
        if (auto id = lookup(m_byComm, comm))
            return id;
    }
    for (const QString &name : {exe, script, argv0, comm}) {
        if (auto id = lookup(m_byName, name.toLower()))
            return id;
    }
    // Empty for an interpreter too, whose folder says nothing of the app. Otherwise
    // /opt/google/chrome/chrome is found here when the entry's program resolved to
    // /opt/google/chrome/google-chrome and no other app has a program in that folder.
    if (!exe.isEmpty()) {
        const auto owners = m_byFolder.constFind(QFileInfo(names.exe).path());
        // Only a folder that one app alone starts programs from.
        if (owners != m_byFolder.cend() && owners->size() == 1)
            return m_apps[owners->first()].id;
    }
    return std::nullopt;
}

std::optional<QString> DesktopEntryIndex::programOwner(const QString &exe) const
{
    const QString name = fileName(exe);
    if (name.isEmpty() || DesktopExec::isInterpreter(name))
        return std::nullopt;
    return lookup(m_byProgram, name);
}
