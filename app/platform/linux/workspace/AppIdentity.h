#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class DesktopEntryIndex;
class WatchedPrograms;

// Which app a process is, by the rules of process identity, in order; the
// first that answers wins:
//  0. what it runs: its executable is a program of a watched app (a listed
//     app or a scanned browser), by path or by content; the hints below
//     cannot talk it out of that;
//  1. Flatpak: the sandbox's .flatpak-info, or an app-flatpak-<id>-<n>.scope;
//  2. the app scope or service a launcher started it in (and Snap's);
//  3. GIO_LAUNCHED_DESKTOP_FILE, when GIO_LAUNCHED_DESKTOP_FILE_PID is this
//     very process (children inherit the variable, not the identity);
//  4. a desktop entry that names its program, window class or name.
// Answers canonical ids (AppAliases), and none for the session's own
// programs (SessionPrograms).
namespace AppIdentity {

// What a process is, read once so that a second look can tell whether it
// could have changed (it execs, or joins a scope).
struct Facts {
    QByteArray comm;
    QByteArray exe;
    QByteArray cgroup;
    bool operator==(const Facts &) const = default;
};

Facts facts(const QString &procRoot, qint64 pid, const QByteArray &comm);

// The canonical id of the process; empty when no rule knows it. Without
// `watched`, rule 0 is left out.
QString resolve(const QString &procRoot, qint64 pid, const Facts &facts, const DesktopEntryIndex &index,
                const WatchedPrograms *watched = nullptr);

// The app id of a .flatpak-info; nothing for a runtime, garbage, or a name
// that is no valid app id.
std::optional<QString> flatpakId(const QByteArray &info);

} // namespace AppIdentity
