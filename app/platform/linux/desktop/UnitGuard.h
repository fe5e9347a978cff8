#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>

class QFileSystemWatcher;

// Keeps Inkfence's unit as it was installed while Inkfence runs under it. A
// mask, a drop-in or a copy of the unit in the user's own configuration or
// runtime folders (`systemctl --user mask` or `edit`, or a file written by
// hand) takes effect at the manager's next reload, and a kill then ends the
// block for good: the manager never starts a masked unit, nor one told
// Restart=no. Each such file is removed as it appears, and at start, and the
// manager told to reload; the manager's own RevertUnitFiles would keep a
// mask of a unit installed outside /usr (a folder install in ~/.local).
// A drop-in for every service (service.d) there overrides the unit too; as
// it is the user's for other services as well, it is set aside, renamed so
// that the manager no longer reads it, not removed.
class UnitGuard final : public QObject {
    Q_OBJECT
public:
    // The folders whose files override an installed user unit, the unit's
    // own drop-in folders in them included: $XDG_CONFIG_HOME/systemd/user
    // and user.control, $XDG_RUNTIME_DIR/systemd/user, user.control and
    // transient.
    static QStringList overridingFolders();
    // Folders of the user's where a unit may be installed, whose drop-ins
    // apply all the same: $XDG_DATA_HOME/systemd/user.
    static QStringList userInstallFolders();
    // What a drop-in set aside is renamed to: the manager reads only .conf.
    static constexpr const char *setAsideSuffix = ".inkfence-off";
    // Where a unit is installed: the XDG data folders' systemd/user and the
    // system's unit folders.
    static QStringList installedFolders();
    struct Folders {
        QStringList overriding;
        QStringList installed;
        // Only drop-ins are looked for here: a unit in them is the install.
        QStringList dropInsOnly = {};
    };

    UnitGuard(const QDBusConnection &bus, const QString &unit, const Folders &folders, QObject *parent = nullptr);

Q_SIGNALS:
    // An override was found and its undoing asked of the manager.
    void reverted();

private Q_SLOTS:
    void check();

private:
    void watchFolders();
    // Removes a file or link (never a folder), making its folder writable
    // for us first where the user took that away.
    static bool removeEntry(const QByteArray &entry);
    static bool setAside(const QByteArray &entry);
    bool undoDropIns(const QString &folder);
    bool installedElsewhere(const QString &than) const;
    static bool isOwnInstall(const QString &folder);

    QDBusConnection m_bus;
    QString m_unit;
    QStringList m_folders;
    QStringList m_installed;
    QStringList m_dropInsOnly;
    QFileSystemWatcher *m_watcher;
};
