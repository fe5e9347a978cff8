#pragma once

#include <QString>

// What the build says about itself: its version, and where updates come
// from and what signs them (both empty in a local build).
struct BuildInfo {
    QString shortVersion; // the project's version, shown to people
    QString build;        // compared with the versions in the update feed
    QString feed;
    QString publicKey;    // Base64
    bool emulatorSwitch = false; // INKFENCE_SERVER=emulator is taken (development and test builds)

    // The values this program was compiled with.
    static BuildInfo compiled();

    // "Version 0.1.0 (1)", with "—" for a part the build left empty.
    static QString versionLabel(const QString &shortVersion, const QString &build);
    QString versionLabel() const { return versionLabel(shortVersion, build); }
};
