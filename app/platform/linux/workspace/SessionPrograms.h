#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The programs that make up the desktop session itself: compositors and X
// servers, shells and panels, session managers, the user's service manager,
// the message bus, portals, keyrings, accessibility and sound. Inkfence never
// signals them nor anything they started, whatever an app id or a list says,
// and never takes one of them for an app: a desktop entry for the shell
// (org.gnome.Shell.desktop) must not make a rule able to end the session.
namespace SessionPrograms {

// Whether a program name is one of them: an executable's file name, or a
// kernel process name (comm, cut by the kernel to 15 bytes).
bool contains(const QByteArray &name);

// Whether a program is one of them, by where it really is: a root-owned
// file in a system folder (/usr, /bin, /sbin, /lib*, /opt) with a session
// program's name. A link or a copy of the user's named like one is not.
// `realPath` as /proc/PID/exe reads, `owner` the file's owner.
bool isSessionProgram(const QByteArray &realPath, std::optional<uint> owner);

// Whether a file is the system's: root-owned, in a system folder. The user
// can neither write it nor put another file at its path.
bool isSystemFile(const QByteArray &realPath, std::optional<uint> owner);

// Whether a process is one of them: by its executable as above, and by its
// kernel name (which the process sets itself) only when the executable
// cannot be read.
bool isSessionProcess(const QString &procRoot, qint64 pid, const QByteArray &exe, const QByteArray &comm);

} // namespace SessionPrograms
