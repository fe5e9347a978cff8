/*
 * Signals when the applications folders behind an index may have changed. watch() sets the folders
 * to observe from an index, with the nearest existing ancestor standing in for a missing one;
 * folderChanged() filters the events and starts the timer whose timeout emits changed. The watched
 * set stays as it is until watch() is called again, so new subfolders are covered only after a
 * fresh scan is passed in.
 */
#include "platform/linux/workspace/DesktopEntryWatcher.h"

#include "platform/linux/workspace/DesktopEntryIndex.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

DesktopEntryWatcher::DesktopEntryWatcher(QObject *parent)
    : QObject(parent)
    , m_watcher(new QFileSystemWatcher(this))
    , m_quiet(new QTimer(this))
{
    m_quiet->setSingleShot(true);
    m_quiet->setInterval(quietMs);
    connect(m_quiet, &QTimer::timeout, this, &DesktopEntryWatcher::changed);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &DesktopEntryWatcher::folderChanged);
}

QString DesktopEntryWatcher::nearestExisting(const QString &path)
{
    // With only /home/u/.local present, /home/u/.local/share/applications gives /home/u/.local.
    QString at = QDir::cleanPath(path);
    while (!at.isEmpty() && at != QLatin1String("/") && !QFileInfo(at).isDir())
        at = QFileInfo(at).path();
    return at;
}

void DesktopEntryWatcher::watch(const DesktopEntryIndex &index)
{
    QStringList folders = index.foldersRead();
    m_missing.clear();
    m_standIns.clear();
    for (const QString &dir : index.applicationDirs()) {
        if (QFileInfo(dir).isDir())
            continue;
        m_missing.append(dir);
        const QString standIn = nearestExisting(dir);
        // The root itself changes for reasons of its own all the time.
        if (standIn.size() > 1 && !m_standIns.contains(standIn) && !folders.contains(standIn))
            m_standIns.append(standIn);
    }
    folders += m_standIns;
    folders.removeDuplicates();

    // Only the difference is applied, so folders that stay keep their watch without a gap.
    const QStringList before = m_watcher->directories();
    QStringList gone;
    for (const QString &path : before) {
        if (!folders.contains(path))
            gone.append(path);
    }
    if (!gone.isEmpty())
        m_watcher->removePaths(gone);
    QStringList added;
    for (const QString &path : std::as_const(folders)) {
        if (!before.contains(path))
            added.append(path);
    }
    if (!added.isEmpty())
        m_watcher->addPaths(added);
}

void DesktopEntryWatcher::folderChanged(const QString &path)
{
    // A stand-in folder changes for many reasons; only one that brings a
    // missing applications folder nearer matters.
    if (m_standIns.contains(path)) {
        bool nearer = false;
        for (const QString &dir : std::as_const(m_missing)) {
            if (!m_standIns.contains(nearestExisting(dir)))
                nearer = true;
        }
        if (!nearer)
            return;
    }
    // Starting a running timer restarts it, so a burst of changes ends in one signal, quietMs
    // after the last.
    m_quiet->start();
}
