#pragma once

#include "platform/Installation.h"

#include <optional>

// Tells the two kinds of Linux installs apart from the running program:
// - a folder install: the program is <folder>/bin/inkfence, <folder> holds
//   the folder marker, is not under /usr, belongs to the user, and the user
//   may write it, its bin folder and the folder it sits in;
// - a system package: dpkg's database names a package that owns the program.
// Packages go to apt through pkexec when both are there, otherwise to the
// desktop's software installer through gio or xdg-open.
class LinuxInstallation final : public Installation {
public:
    // `program`: the running executable (QCoreApplication::applicationFilePath()).
    explicit LinuxInstallation(QString program);

    Kind kind() const override;
    QString folder() const override;
    QString program() const override { return m_program; }
    QString systemVersion() const override;
    QString architecture() const override;
    std::optional<QString> exchangeFolders(const QString &a, const QString &b) override;
    HandOff packageHandOff() const override;
    void installPackage(const QString &file, std::function<void(const PackageResult &)> done) override;
    std::optional<QString> openInInstaller(const QString &file) override;

    // The folder install `program` belongs to, if it is one.
    static std::optional<QString> folderInstall(const QString &program);
    // The package dpkg's database says owns `path`; none when none does.
    static std::optional<QString> owningPackage(const QString &path);

private:
    void decide() const;

    QString m_program;
    // Decided on first use: asking dpkg costs a process.
    mutable std::optional<Kind> m_kind;
    mutable QString m_folder;
};
