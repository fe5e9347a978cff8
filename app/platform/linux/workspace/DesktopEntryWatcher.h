#pragma once

#include <QObject>
#include <QStringList>

class DesktopEntryIndex;
class QFileSystemWatcher;
class QTimer;

// Tells when the desktop entries may have changed: a package installed or
// removed, a Flatpak exported, an entry edited. Watches every folder an
// index read, and for an applications folder that does not exist yet the
// nearest folder above it that does. Bursts (a package manager writes many
// files) are told once, after a quiet moment.
class DesktopEntryWatcher final : public QObject {
    Q_OBJECT
public:
    static constexpr int quietMs = 500;

    explicit DesktopEntryWatcher(QObject *parent = nullptr);

    // Watches what `index` read, in place of what was watched before.
    void watch(const DesktopEntryIndex &index);

Q_SIGNALS:
    void changed();

private:
    void folderChanged(const QString &path);
    static QString nearestExisting(const QString &path);

    QFileSystemWatcher *m_watcher;
    QTimer *m_quiet;
    QStringList m_missing;   // applications folders not there yet
    QStringList m_standIns;  // the folders watched for them
};
