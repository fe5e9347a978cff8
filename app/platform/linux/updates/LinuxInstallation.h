#pragma once

#include "platform/Installation.h"

#include <optional>

// Tells the two kinds of Linux installs apart from the running program:
// - a folder install: the program is <folder>/bin/inkfence, <folder> holds
//   the folder marker, is not under /usr, belongs to the user, and the user
//   may write it, its bin folder and the folder it sits in;
// - a system package: dpkg's database names a package that owns the program.
// Packages go, through pkexec, to the update's root side beside the program
// (inkfence-install-update, which checks them again and hands them to apt),
// when both are there; otherwise to the desktop's software installer through
// gio or xdg-open.
class LinuxInstallation final : public Installation {
public:
    // `program`: the running executable (QCoreApplication::applicationFilePath());
    // `installHelper`: the root side's program; empty: the one beside `program`.
    explicit LinuxInstallation(QString program, QString installHelper = {});

    Kind kind() const override;
    QString folder() const override;
    QString program() const override { return m_program; }
    QString systemVersion() const override;
    QString architecture() const override;
    std::optional<QString> exchangeFolders(const QString &a, const QString &b) override;
    std::optional<QString> keepReplaced(const QString &replaced) override;
    HandOff packageHandOff() const override;
    void installPackage(const QByteArray &package, const PackageCheck &check,
                        std::function<void(const PackageResult &)> done) override;
    QString installHelper() const { return m_installHelper; }
    std::optional<QString> openInInstaller(const QString &file) override;

    // The folder install `program` belongs to, if it is one.
    static std::optional<QString> folderInstall(const QString &program);

    // A folder update keeps the install it replaced beside the new one,
    // until the new program has run a while: `.<folder name>.previous`,
    // holding a note of how often the new program started unconfirmed.
    static QString previousFolder(const QString &folder);
    static constexpr char pendingNote[] = ".inkfence-update-pending";
    // Called by a start of a folder install that will run Inkfence (it holds
    // the claim on being the one Inkfence, and hands over to no unit): when
    // the program that the last update put in place started before and never
    // said it was up, that update is undone and the program to run instead
    // (the one it replaced) is answered; otherwise the start is noted. A
    // start that hands over to a running Inkfence must not call it: the
    // update would be undone under the program that runs.
    static std::optional<QString> startOfUpdatedProgram(const QString &program);
    // The program is up: the install it replaced goes.
    static void updatedProgramIsUp(const QString &program);
    // Undoes the last folder update of `folder`; false when there is none.
    static bool rollBack(const QString &folder);
    // The package dpkg's database says owns `path`; none when none does.
    static std::optional<QString> owningPackage(const QString &path);

private:
    void decide() const;

    QString m_program;
    QString m_installHelper;
    // Decided on first use: asking dpkg costs a process.
    mutable std::optional<Kind> m_kind;
    mutable QString m_folder;
};
