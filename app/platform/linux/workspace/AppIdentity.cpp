#include "platform/linux/workspace/AppIdentity.h"

#include "platform/linux/workspace/AppAliases.h"
#include "platform/linux/workspace/DesktopEntryIndex.h"
#include "platform/linux/workspace/DesktopExec.h"
#include "platform/linux/workspace/ProcFs.h"
#include "platform/linux/workspace/SessionPrograms.h"
#include "platform/linux/workspace/UnitAppId.h"
#include "platform/linux/workspace/WatchedPrograms.h"

#include <QFile>
#include <QRegularExpression>

namespace AppIdentity {

namespace {

// Flatpak's rule for app ids (D-Bus names): at least two elements of
// [A-Za-z0-9_-], none starting with a digit, at most 255 characters.
bool isValidAppId(const QString &id)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_-]*(?:\\.[A-Za-z_-][A-Za-z0-9_-]*)+$"));
    return id.size() <= 255 && pattern.match(id).hasMatch();
}

bool isInstalled(const DesktopEntryIndex &index, const QString &raw)
{
    // The raw id may differ from the installed entry's: a unit that says "google-chrome" still
    // counts when only com.google.Chrome is installed, as both have the canonical id
    // com.google.Chrome.
    return index.entry(raw) || index.app(AppAliases::canonical(raw));
}

std::optional<QString> fromUnit(const UnitAppId::UnitApp &unit, const DesktopEntryIndex &index)
{
    for (const QString &raw : unit.ids) {
        if (isInstalled(index, raw))
            return AppAliases::canonical(raw);
    }
    // D-Bus starts many services that are no apps; only an entry makes one.
    if (unit.source == UnitAppId::Source::DBus || unit.ids.isEmpty())
        return std::nullopt;
    // None of the ids has an entry, but an app scope is evidence enough: its first id stands, so
    // the order of unit.ids matters.
    return AppAliases::canonical(unit.ids.first());
}

std::optional<QString> fromLaunchEnvironment(const QString &procRoot, qint64 pid, const DesktopEntryIndex &index)
{
    static const QByteArray fileKey = "GIO_LAUNCHED_DESKTOP_FILE";
    static const QByteArray pidKey = "GIO_LAUNCHED_DESKTOP_FILE_PID";
    const auto vars = ProcFs::environment(procRoot, pid, {fileKey, pidKey});
    // A missing variable yields an empty value, which equals no pid, so this also covers processes
    // without either variable.
    if (vars.value(pidKey) != QByteArray::number(pid))
        return std::nullopt;
    const QByteArray file = vars.value(fileKey);
    if (!file.endsWith(".desktop"))
        return std::nullopt;
    // Works from the path alone, so a desktop file outside the data folders still gives an id, its
    // file name.
    const QString entryId = index.entryIdOf(QFile::decodeName(file));
    return entryId.isEmpty() ? std::nullopt : std::optional<QString>(AppAliases::canonical(entryId));
}

ProcessNames names(const QString &procRoot, qint64 pid, const Facts &facts)
{
    ProcessNames n;
    n.exe = QFile::decodeName(facts.exe);
    n.comm = facts.comm;
    const QByteArrayList argv = ProcFs::cmdline(procRoot, pid);
    if (!argv.isEmpty()) {
        // "/opt/foo/foo --type=x" held in one string becomes "/opt/foo/foo"; a path with a space
        // but no " -" stays whole.
        QByteArray first = argv.first();
        // A process that rewrote its title keeps it all in one string.
        if (argv.size() == 1 && first.contains(" -"))
            first.truncate(first.indexOf(" -"));
        n.argv0 = QFile::decodeName(first);
    }
    const QString exeName = n.exe.mid(n.exe.lastIndexOf(QLatin1Char('/')) + 1);
    if (DesktopExec::isInterpreter(exeName)) {
        // Options are skipped: "python3 -u /usr/bin/foo" gives /usr/bin/foo.
        for (qsizetype i = 1; i < argv.size(); ++i) {
            if (!argv[i].startsWith('-')) {
                n.script = QFile::decodeName(argv[i]);
                break;
            }
        }
    }
    return n;
}

} // namespace

Facts facts(const QString &procRoot, qint64 pid, const QByteArray &comm)
{
    return Facts{comm, ProcFs::exe(procRoot, pid), ProcFs::cgroup(procRoot, pid)};
}

std::optional<QString> flatpakId(const QByteArray &info)
{
    bool inApplication = false;
    for (QByteArray line : info.split('\n')) {
        line = line.trimmed();
        if (line.startsWith('[')) {
            inApplication = line == "[Application]";
            continue;
        }
        if (!inApplication || !line.startsWith("name"))
            continue;
        const qsizetype eq = line.indexOf('=');
        // The prefix test above also lets through keys that merely begin with "name"; the exact
        // comparison drops them.
        if (eq < 0 || line.left(eq).trimmed() != "name")
            continue;
        const QString id = QString::fromUtf8(line.mid(eq + 1).trimmed());
        // The first name in the group decides; an invalid one ends the search.
        return isValidAppId(id) ? std::optional<QString>(id) : std::nullopt;
    }
    return std::nullopt;
}

QString resolve(const QString &procRoot, qint64 pid, const Facts &facts, const DesktopEntryIndex &index,
                const WatchedPrograms *watched)
{
    // The session is no app a rule could name, whatever entry matches it.
    if (SessionPrograms::isSessionProcess(procRoot, pid, facts.exe, facts.comm))
        return {};
    if (watched) {
        if (const auto id = watched->match(procRoot, pid, facts.exe))
            return *id;
        const QByteArray exeName = facts.exe.mid(facts.exe.lastIndexOf('/') + 1);
        if (WatchedPrograms::isLoader(QFile::decodeName(exeName))) {
            if (const auto id = watched->matchLoaded(procRoot, pid, ProcFs::cmdline(procRoot, pid)))
                return *id;
        }
    }
    // Flatpak, the scope and the launch variables say what a launcher meant
    // to start; they are taken unless the executable is another app's.
    const std::optional<QString> runs = index.programOwner(QFile::decodeName(facts.exe));
    auto unlessContradicted = [&runs](const QString &hinted) { return runs && *runs != hinted ? *runs : hinted; };
    const auto unit = UnitAppId::fromPath(UnitAppId::cgroupPath(facts.cgroup));

    // Only a process in a Flatpak app's scope has its sandbox's file looked
    // at: any process of the user can put what it likes at that path, a
    // file whose reading never ends among them.
    if (unit && unit->source == UnitAppId::Source::Flatpak) {
        if (const auto info = ProcFs::flatpakInfo(procRoot, pid)) {
            if (const auto id = flatpakId(*info))
                return unlessContradicted(AppAliases::canonical(*id));
        }
        const QString id = unit->ids.value(0);
        if (isValidAppId(id))
            return unlessContradicted(AppAliases::canonical(id));
    }
    if (unit && unit->source != UnitAppId::Source::Flatpak) {
        if (const auto id = fromUnit(*unit, index))
            return unlessContradicted(*id);
    }
    if (const auto id = fromLaunchEnvironment(procRoot, pid, index))
        return unlessContradicted(*id);
    return index.match(names(procRoot, pid, facts)).value_or(QString());
}

} // namespace AppIdentity
