#pragma once

#include "FocusServer.h"

#include <QProcessEnvironment>

// Which writing-service environment the application talks to, read once at
// start-up: INKFENCE_SERVER=emulator selects the local emulator, whose
// addresses INKFENCE_EMULATOR_FUNCTIONS and INKFENCE_EMULATOR_STUDIO may
// override. Anything else means production. Only a build made for
// development and tests takes the switch (`emulatorSwitch`): in a user's
// copy it would let a local stand-in of the service say the goal is met.
FocusServer serverFromEnvironment(const QProcessEnvironment &env, bool emulatorSwitch);
