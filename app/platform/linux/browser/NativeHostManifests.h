#pragma once

#include "platform/linux/browser/BridgeBrowsers.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The files that tell each browser where Inkfence's native
// host is and which extension may start it. Written at every start, so that
// a moved or upgraded Inkfence is found again; left to the system where the
// package's manifest already serves the browser, so that removing the
// package leaves none in the home.
namespace NativeHostManifests {

// "com.quillstreak.inkfence.json"
QString fileName();

using Family = BridgeBrowser::Family;

// The manifest naming `hostProgram` and allowing only Inkfence's extension:
// by its origin for Chromium, by its add-on id for Firefox.
QByteArray manifest(const QString &hostProgram, Family family = Family::Chromium);

// Whether `content` is a manifest of Inkfence's host that the family's
// browsers take for Inkfence's extension, naming the program that
// `hostProgram` is (both resolved): a system one that makes the user's
// unneeded. A host program that is not there is never named.
bool namesHost(const QByteArray &content, const QString &hostProgram, Family family);

// A per-user folder for the manifest, and the system folders that the same
// browser reads too.
struct Folder {
    QString path;
    QStringList system;
    bool operator==(const Folder &) const = default;
};

// The NativeMessagingHosts folders to write under `configHome`: one for each
// browser whose settings folder is there or whose program is installed.
// Other browsers get nothing: no settings folders of browsers the user never
// had, and a browser installed later is served from Inkfence's next start.
// `systemRoot` is where the system folders are looked for ("/" but in tests).
QList<Folder> folders(const QString &configHome, const std::function<bool(const QString &program)> &installed,
                      const QString &systemRoot = QStringLiteral("/"));

// Firefox's folder under `home` (every Firefox reads ~/.mozilla), when
// Firefox has been used here or is installed; else none.
QList<Folder> firefoxFolders(const QString &home, const std::function<bool(const QString &program)> &installed,
                             const QString &systemRoot = QStringLiteral("/"));

struct Outcome {
    QStringList written;   // manifests written or already as they should be
    QStringList failed;    // manifests that could not be written or removed
    QStringList leftToSystem; // not written: a system manifest serves the browser
    bool operator==(const Outcome &) const = default;
};

// Writes the family's manifest into each folder, atomically; a file that
// already says the same is left alone. Where a system folder's manifest
// names the host, none is written, and one an Inkfence wrote before is
// removed (the browser would take it over the system's).
Outcome write(const QList<Folder> &folders, const QString &hostProgram, Family family = Family::Chromium);

} // namespace NativeHostManifests
