#pragma once

#include "platform/linux/browser/BridgeBrowsers.h"

#include <QString>
#include <QStringList>

// What a browser's command line says of the profile it runs: the options
// that pick it (Chromium's data folder and profile folder, Firefox's
// profile), as a key to remember that profile by, and as the arguments that
// reach the same running browser again.
namespace ProfileArguments {

// The options of `argv` (the program first) that pick the profile, in
// their order, each as one argument; the sandbox switch of a browser that
// runs without one too, since a second start as root refuses without it.
QStringList of(BridgeBrowser::Family family, const QStringList &argv);
// The same as one key; empty for the browser's default profile.
QString key(BridgeBrowser::Family family, const QStringList &argv);
// Whether a second start with these options reaches the running browser:
// a Firefox started with -no-remote or -new-instance takes no addresses
// from another start, which would only meet its locked profile.
bool reachesRunning(BridgeBrowser::Family family, const QStringList &argv);

} // namespace ProfileArguments
