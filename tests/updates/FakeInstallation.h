#pragma once

#include "platform/Installation.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

// An installation the test describes; packages handed to it are read at
// once (as the system's installer would) and answered on the event loop.
class FakeInstallation final : public Installation {
public:
    Kind kindIs = Kind::SystemPackage;
    QString folderIs;
    QString programIs = QStringLiteral("/usr/bin/inkfence");
    HandOff handOffIs = HandOff::InstallThenRelaunch;
    PackageResult answer{true, {}};
    std::optional<QString> openProblem;

    QStringList handed;         // files given to open in the installer
    QList<QByteArray> contents; // what they held when handed over
    QList<QByteArray> installed; // packages given to install, as given
    QList<PackageCheck> checks;  // what each was to be

    Kind kind() const override { return kindIs; }
    QString folder() const override { return folderIs; }
    QString program() const override { return programIs; }
    QString systemVersion() const override { return QStringLiteral("2.36"); }
    QString architecture() const override { return QStringLiteral("x86_64"); }
    std::optional<QString> exchangeFolders(const QString &, const QString &) override
    {
        return QStringLiteral("not a folder install");
    }
    std::optional<QString> keepReplaced(const QString &) override { return QStringLiteral("not a folder install"); }
    HandOff packageHandOff() const override { return handOffIs; }
    void installPackage(const QByteArray &package, const PackageCheck &check,
                        std::function<void(const PackageResult &)> done) override
    {
        installed << package;
        checks << check;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [done, a = answer] { done(a); }, Qt::QueuedConnection);
    }
    std::optional<QString> openInInstaller(const QString &file) override
    {
        take(file);
        return openProblem;
    }

private:
    void take(const QString &file)
    {
        handed << file;
        QFile f(file);
        contents << (f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
    }
};
