#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// Where this copy of the application was installed, and what the system
// does to replace it: a folder of its own that the user may change (unpacked
// from a tarball, or a home install), or a copy the system's package manager
// owns, which only the system's package installer replaces.
class Installation {
public:
    enum class Kind {
        Folder,        // folder() is the user's to replace
        SystemPackage, // the package manager owns program()
        Elsewhere,     // neither: a build folder, a copy in a shared prefix; it can't update itself
    };
    // How a package reaches the system's package installer.
    enum class HandOff {
        InstallThenRelaunch, // installed while Inkfence waits; then it starts the new program
        OpenInInstaller,     // opened in the desktop's software installer, where the user finishes
    };
    struct PackageResult {
        bool installed = false;
        QString problem; // when not installed: what the installer said, briefly
    };
    // What a package must be, checked again where it is installed: the
    // release's version and the signature of its bytes.
    struct PackageCheck {
        QString version;
        QByteArray signature;
    };

    // Every folder install holds this file at its top, so that a shared
    // prefix such as ~/.local, which holds other programs, is never taken
    // for one. Its first line is the install's version (as the update feed
    // gives it).
    static constexpr char folderMarker[] = ".inkfence-install";

    virtual ~Installation() = default;

    virtual Kind kind() const = 0;
    // Folder: the folder holding bin/inkfence.
    virtual QString folder() const = 0;
    // The program that starts this copy.
    virtual QString program() const = 0;
    // Compared with a release's minimum system version.
    virtual QString systemVersion() const = 0;
    virtual QString architecture() const = 0;

    // Puts each of two folders of one file system in the other's place in
    // one step; a problem in a few words when it can't.
    virtual std::optional<QString> exchangeFolders(const QString &a, const QString &b) = 0;

    // After an exchange: keeps the install that `replaced` now holds until
    // the new program has come up, so that a start of it that fails can go
    // back there; a problem when it can't (the caller then removes it).
    virtual std::optional<QString> keepReplaced(const QString &replaced) = 0;

    virtual HandOff packageHandOff() const = 0;
    // InstallThenRelaunch: installs the package; `done` follows. The bytes
    // go to the installing side as they are: no file of the user's is read
    // there after they were checked.
    virtual void installPackage(const QByteArray &package, const PackageCheck &check,
                                std::function<void(const PackageResult &)> done) = 0;
    // OpenInInstaller: opens the package file there; a problem when it can't.
    virtual std::optional<QString> openInInstaller(const QString &file) = 0;
};
