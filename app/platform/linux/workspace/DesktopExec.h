#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The Exec key of a desktop entry: its quoting, its field codes, and which
// program it really starts.
namespace DesktopExec {

// The arguments of an Exec value whose string escapes are already undone:
// split at spaces outside double quotes; inside them \" \` \$ and \\ stand
// for the character. Nothing for an unterminated quote or an empty command.
std::optional<QStringList> split(const QString &exec);

// The commands that open `urls`: %f %u take one address (one command per
// address when there are several), %F %U take them all, %% is a percent
// sign, and every other field code is dropped. File addresses become paths
// where the entry asks for files (%f %F). Without addresses, one command.
QList<QStringList> commands(const QStringList &args, const QStringList &urls);

// What an Exec command runs, seen through the commands that only start
// another: env with its assignments, "sh -c" with its command, and script
// interpreters with their script. Empty when it names nothing to look for
// (flatpak's launcher, a bare interpreter).
QString program(const QStringList &args);

// Shells, env and script interpreters: a process of one of these is known
// by the script it runs, never by the program.
bool isInterpreter(const QString &fileName);

} // namespace DesktopExec
