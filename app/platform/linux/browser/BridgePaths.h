#pragma once

#include <QString>

#include <optional>

// The names and places of the browser bridge: the native host's name, the
// extension's fixed identity, the app's socket, and where the host program
// and the unpacked extension are for a build and for an install.
namespace BridgePaths {

inline constexpr char hostName[] = "com.quillstreak.inkfence";
// Chromium derives it from the public key in the extension's manifest.
inline constexpr char extensionId[] = "jedalebggbnacmnnkbibmpcihecophem";
inline constexpr char firefoxId[] = "inkfence@quillstreak.com";

// "chrome-extension://<id>/", as Chromium hands it to the host.
QString extensionOrigin();

// `folder`: the app's runtime folder (appRuntimeFolder()).
QString socketPath(const QString &folder);

struct Parts {
    QString host;      // the host program
    QString extension; // the folder that holds the extension's manifest
};
// The parts that belong with the program in `appDir` (a build tree's, or an
// install's); nothing when they are not there.
std::optional<Parts> locate(const QString &appDir);

} // namespace BridgePaths
