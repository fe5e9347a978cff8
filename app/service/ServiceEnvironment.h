#pragma once

#include "FocusServer.h"

#include <QProcessEnvironment>

// Which writing-service environment the application talks to, read once at
// start-up: INKFENCE_SERVER=emulator selects the local emulator, whose
// addresses INKFENCE_EMULATOR_FUNCTIONS and INKFENCE_EMULATOR_STUDIO may
// override. Anything else means production.
FocusServer serverFromEnvironment(const QProcessEnvironment &env);
