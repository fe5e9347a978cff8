#pragma once

#include <QString>

#include <optional>

// Inkfence's unit under the session's systemd user manager
// (org.freedesktop.systemd1 on the session bus), which starts Inkfence again
// after any end but a stop through the manager.
namespace UserUnit {

// "inkfence.service"
QString name();

// This process is the unit's own: the unit sets INKFENCE_UNIT, and systemd
// gives each start an INVOCATION_ID. Such a process never hands over.
bool runningUnderUnit();

// The program a unit's ExecStart runs, from `systemctl show -p ExecStart
// --value` output ("{ path=/usr/bin/inkfence ; argv[]=… }").
std::optional<QString> execProgram(const QString &shown);

// A user manager runs and knows a unit of ours that starts `program`: the
// unit of another install must not start in place of this one.
bool hasUnitFor(const QString &program);

// Starts the unit and waits until that Inkfence said it is ready.
bool start();

// Asks the manager to stop the unit, so that it does not restart this
// process once it ends. Returns once the stop is queued.
bool stop();

// The manager is ending the graphical session or itself (a logout or a
// power-off): the graphical session target, or the manager, is stopping.
bool sessionEnding();

// A stop job of `unit` waits in the manager's queue or runs.
bool stopQueued(const QString &unit = name());

// A stop of our unit that no granted quit asked for (a user's `systemctl
// --user stop`) is turned into a restart, so that ending this process
// does not end the block. True when there was one and it was turned.
bool undoStop();

} // namespace UserUnit
