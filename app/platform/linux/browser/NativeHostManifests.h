#pragma once

#include "platform/linux/browser/BridgeBrowsers.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// The files that tell each browser where Inkfence's native
// host is and which extension may start it. Written at every start, so that
// a moved or upgraded Inkfence is found again.
namespace NativeHostManifests {

// "com.quillstreak.inkfence.json"
QString fileName();

using Family = BridgeBrowser::Family;

// The manifest naming `hostProgram` and allowing only Inkfence's extension:
// by its origin for Chromium, by its add-on id for Firefox.
QByteArray manifest(const QString &hostProgram, Family family = Family::Chromium);

// The NativeMessagingHosts folders to write under `configHome`: one for each
// browser whose settings folder is there or whose program is installed.
// Other browsers get nothing: no settings folders of browsers the user never
// had, and a browser installed later is served from Inkfence's next start.
QStringList folders(const QString &configHome, const std::function<bool(const QString &program)> &installed);

struct Outcome {
    QStringList written;   // manifests written or already as they should be
    QStringList failed;    // manifests that could not be written
    bool operator==(const Outcome &) const = default;
};
// Firefox's folder under `home` (every Firefox reads ~/.mozilla), when
// Firefox has been used here or is installed; else none.
QStringList firefoxFolders(const QString &home, const std::function<bool(const QString &program)> &installed);

// Writes the family's manifest into each folder, atomically; a file that
// already says the same is left alone.
Outcome write(const QStringList &folders, const QString &hostProgram, Family family = Family::Chromium);

} // namespace NativeHostManifests
