#include "platform/linux/workspace/WatchedPrograms.h"

#include "platform/linux/workspace/BoundedRead.h"
#include "platform/linux/workspace/BuildIdCache.h"
#include "platform/linux/workspace/DesktopEntryIndex.h"
#include "platform/linux/workspace/DesktopExec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// A launcher folder of its own holds only the app's files.
constexpr int maxFolderPrograms = 64;

QString fileName(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

bool isElf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(4) == QByteArrayView("\x7f" "ELF");
}

QString realPath(const QString &program)
{
    const QString found = program.contains(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program);
    return found.isEmpty() ? QString() : QFileInfo(found).canonicalFilePath();
}

// The binaries a launcher script starts: Debian's /usr/bin/chromium runs
// /usr/lib/chromium/chromium; /opt/google/chrome/google-chrome runs the
// chrome beside it.
QStringList startedBy(const QString &script)
{
    QStringList found;
    const QString name = fileName(script);
    for (const QString &lib : {QStringLiteral("/usr/lib/"), QStringLiteral("/usr/lib64/"),
                               QStringLiteral("/usr/libexec/")}) {
        const QString path = QFileInfo(lib + name + QLatin1Char('/') + name).canonicalFilePath();
        if (!path.isEmpty() && isElf(path))
            found.append(path);
    }
    const QString folder = QFileInfo(script).path();
    const bool ownFolder = folder.startsWith(QLatin1String("/opt/"))
                           || (folder.startsWith(QLatin1String("/usr/lib")) && folder.count(QLatin1Char('/')) >= 3
                               && !folder.endsWith(QLatin1String("-linux-gnu")));
    if (!ownFolder)
        return found;
    const QFileInfoList files =
        QDir(folder).entryInfoList(QDir::Files | QDir::Executable | QDir::NoSymLinks, QDir::Name);
    for (qsizetype i = 0; i < files.size() && i < maxFolderPrograms; ++i) {
        const QString path = files[i].canonicalFilePath();
        if (!WatchedPrograms::isSharedLauncher(files[i].fileName()) && isElf(path) && !found.contains(path))
            found.append(path);
    }
    return found;
}

QStringList programPaths(const DesktopEntry &entry)
{
    QStringList named;
    if (const auto args = DesktopExec::split(entry.exec))
        named.append(DesktopExec::program(*args));
    named.append(entry.tryExec);
    QStringList paths;
    for (const QString &program : std::as_const(named)) {
        if (program.isEmpty() || WatchedPrograms::isSharedLauncher(fileName(program)))
            continue;
        const QString real = realPath(program);
        if (real.isEmpty() || WatchedPrograms::isSharedLauncher(fileName(real)) || paths.contains(real))
            continue;
        paths.append(real);
        if (!isElf(real)) {
            for (const QString &binary : startedBy(real)) {
                if (!paths.contains(binary))
                    paths.append(binary);
            }
        }
    }
    return paths;
}

} // namespace

bool WatchedPrograms::isSharedLauncher(const QString &name)
{
    static const QStringList launchers{
        QStringLiteral("flatpak"),    QStringLiteral("flatpak-spawn"), QStringLiteral("snap"),
        QStringLiteral("bwrap"),      QStringLiteral("busybox"),       QStringLiteral("xdg-open"),
        QStringLiteral("gtk-launch"), QStringLiteral("gio"),           QStringLiteral("kioclient5"),
        QStringLiteral("kstart"),     QStringLiteral("kstart5"),       QStringLiteral("exo-open"),
        QStringLiteral("dbus-launch"), QStringLiteral("dbus-run-session"), QStringLiteral("systemd-run"),
        QStringLiteral("nohup"),      QStringLiteral("setsid"),        QStringLiteral("firejail"),
        QStringLiteral("sudo"),       QStringLiteral("pkexec"),        QStringLiteral("execlineb"),
        // Shells and interpreters beyond those desktop entries name.
        QStringLiteral("ash"),        QStringLiteral("mksh"),          QStringLiteral("csh"),
        QStringLiteral("tcsh"),       QStringLiteral("posh"),          QStringLiteral("yash"),
        QStringLiteral("rc"),         QStringLiteral("elvish"),        QStringLiteral("nu"),
        QStringLiteral("xonsh"),      QStringLiteral("php"),           QStringLiteral("Rscript"),
        QStringLiteral("guile"),      QStringLiteral("expect"),
    };
    return DesktopExec::isInterpreter(name) || launchers.contains(name) || isLoader(name);
}

AppPrograms WatchedPrograms::programsOf(const QString &id, const DesktopEntryIndex &index, BuildIdCache &cache)
{
    AppPrograms programs;
    for (const IndexedApp *entry : index.everyEntryOf(id)) {
        for (const QString &path : programPaths(entry->entry)) {
            if (programs.paths.contains(path))
                continue;
            programs.paths.append(path);
            const QString buildId = QString::fromLatin1(cache.of(QFile::encodeName(path)));
            if (!buildId.isEmpty() && !programs.buildIds.contains(buildId))
                programs.buildIds.append(buildId);
        }
    }
    return programs;
}

WatchedPrograms WatchedPrograms::build(const ProgramsById &apps, const DesktopEntryIndex &index, BuildIdCache &cache)
{
    WatchedPrograms watched;
    watched.m_cache = &cache;
    for (auto it = apps.cbegin(); it != apps.cend(); ++it)
        watched.add(it.key(), it->merged(programsOf(it.key(), index, cache)));
    return watched;
}

void WatchedPrograms::add(const QString &id, const AppPrograms &programs)
{
    for (const QString &path : programs.paths) {
        // A recorded interpreter (a hand-edited file) would take every script for the app.
        if (!isSharedLauncher(fileName(path)) && !m_byPath.contains(QFile::encodeName(path)))
            m_byPath.insert(QFile::encodeName(path), id);
    }
    for (const QString &buildId : programs.buildIds) {
        if (!m_byBuildId.contains(buildId.toLatin1()))
            m_byBuildId.insert(buildId.toLatin1(), id);
    }
}

std::optional<QString> WatchedPrograms::match(const QString &procRoot, qint64 pid, const QByteArray &exe) const
{
    if (exe.isEmpty())
        return std::nullopt;
    if (const auto it = m_byPath.constFind(exe); it != m_byPath.cend())
        return *it;
    if (m_byBuildId.isEmpty() || !m_cache)
        return std::nullopt;
    const QByteArray buildId =
        m_cache->of(QFile::encodeName(procRoot) + '/' + QByteArray::number(pid) + "/exe");
    if (buildId.isEmpty())
        return std::nullopt;
    const auto it = m_byBuildId.constFind(buildId);
    return it == m_byBuildId.cend() ? std::nullopt : std::optional<QString>(*it);
}

bool WatchedPrograms::isLoader(const QString &name)
{
    return name.startsWith(QLatin1String("ld-linux")) || name.startsWith(QLatin1String("ld.so"))
           || name.startsWith(QLatin1String("ld64.so"));
}

std::optional<QString> WatchedPrograms::matchLoaded(const QString &procRoot, qint64 pid,
                                                    const QByteArrayList &argv) const
{
    // The loader's own options, those that take a value included.
    static const QByteArrayList withValue{"--library-path", "--inhibit-rpath", "--audit", "--preload", "--argv0",
                                          "--glibc-hwcaps-prepend", "--glibc-hwcaps-mask"};
    qsizetype at = 1;
    while (at < argv.size() && argv[at].startsWith("--")) {
        if (argv[at] == "--")
            break;
        at += withValue.contains(argv[at]) ? 2 : 1;
    }
    if (at < argv.size() && argv[at] == "--")
        ++at;
    if (at >= argv.size() || argv[at].isEmpty())
        return std::nullopt;
    const QByteArray &program = argv[at];
    // A relative name is the process's working folder's, which /proc reaches.
    const QByteArray path = program.startsWith('/')
                                ? program
                                : QFile::encodeName(procRoot) + '/' + QByteArray::number(pid) + "/cwd/" + program;
    // The path goes through the process's working folder, wherever that is.
    const QByteArray real = BoundedRead::run<QByteArray>(path, [path] {
                                return QFile::encodeName(QFileInfo(QFile::decodeName(path)).canonicalFilePath());
                            }).value_or(QByteArray());
    if (real.isEmpty())
        return std::nullopt;
    if (const auto it = m_byPath.constFind(real); it != m_byPath.cend())
        return *it;
    if (m_byBuildId.isEmpty() || !m_cache)
        return std::nullopt;
    const auto it = m_byBuildId.constFind(m_cache->of(real));
    return it == m_byBuildId.cend() ? std::nullopt : std::optional<QString>(*it);
}
