#pragma once

#include "platform/AppInstance.h"
#include "platform/Platform.h"

#include <QByteArray>

#include <memory>
#include <optional>

// The one place that chooses the Linux implementation of each platform
// service; the rest of the application sees the interfaces only.
namespace LinuxPlatform {

// First thing in a start: the unit's process restarted in an environment
// the user changed runs itself again in the one it first ran with.
void holdUnitEnvironment(char *argv[]);

// Before the application object exists.
std::unique_ptr<AppInstance> appInstance();

// Before the application object exists: the Qt platform plugin to ask for
// in this session, or nothing to leave Qt's own choice.
std::optional<QByteArray> qtPlatform();

// Needs the application object (D-Bus, the session manager, signals).
Platform services();

// Before the application object exists, in the process that claimed to be
// the one Inkfence: where the session's user manager has our unit, and this
// is not the unit's own process, starts the unit in this process's place
// and hands it `urls`. `instance` is given up on the way. True when the
// caller should exit; false to run here (no user manager, no unit of this
// program, or it did not start).
bool handOverToUnit(std::unique_ptr<AppInstance> &instance, int argc, char *argv[], const QStringList &urls);

// Before the application object exists, in the unit's own process when
// another Inkfence holds the claim (one started by hand while the unit was
// not there): exiting would have the manager start us again and again, so
// this waits for the claim instead, ready as far as the manager is
// concerned and feeding its watchdog. True once this process holds the
// claim and should run; false to exit: not the unit's process, or the other
// Inkfence's granted quit stopped the unit before it let go.
bool waitForClaim(AppInstance &instance, int argc, char *argv[]);

// This process is the one the session's user manager runs as our unit.
bool isUnitProcess();

// Once Inkfence runs and blocks: tells the user manager, when it started
// this process, that it is ready, and feeds its watchdog from now on.
void serviceReady();

// After an end as a failure (a kill while blocking): a stop of the unit
// through the manager (a user's `systemctl --user stop`), which would not
// restart, is turned into a restart, so that ending does not end the block.
void comeBack();

// After an end that may stay (a granted quit or the session's end): the
// unit is stopped, so that the manager does not start Inkfence again, nor
// lets a unit's Inkfence waiting for the claim take over.
void endForGood();

// A folder install whose last update put a program in place that started
// once and never came up: the update is undone, and the program to run
// instead is answered. Otherwise this start is noted.
std::optional<QString> startOfFolderUpdate();
// The program has been up a while: the install its update replaced goes.
void folderUpdateIsUp();
// The updated program could not be started at all: back to the install it
// replaced; false when there is none.
bool undoFolderUpdate(const QString &program);

// `inkfence --status …`: prints the running Inkfence's status; the exit
// status to end with.
int statusCommand(int argc, char *argv[]);

} // namespace LinuxPlatform
