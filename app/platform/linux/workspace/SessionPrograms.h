#pragma once

#include <QByteArray>
#include <QString>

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

// Whether a process is one of them, by its executable's file name or its
// kernel name; `exe` as /proc/PID/exe reads, `comm` as /proc/PID/stat's.
bool isSessionProcess(const QByteArray &exe, const QByteArray &comm);

} // namespace SessionPrograms
