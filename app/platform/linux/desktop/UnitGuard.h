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
class UnitGuard final : public QObject {
    Q_OBJECT
public:
    // The folders whose files override an installed user unit, the unit's
    // own drop-in folders in them included: $XDG_CONFIG_HOME/systemd/user
    // and user.control, $XDG_RUNTIME_DIR/systemd/user and user.control.
    static QStringList overridingFolders();
    // Where a unit is installed: the XDG data folders' systemd/user and the
    // system's unit folders.
    static QStringList installedFolders();
    struct Folders {
        QStringList overriding;
        QStringList installed;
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
    bool installedElsewhere() const;

    QDBusConnection m_bus;
    QString m_unit;
    QStringList m_folders;
    QStringList m_installed;
    QFileSystemWatcher *m_watcher;
};
