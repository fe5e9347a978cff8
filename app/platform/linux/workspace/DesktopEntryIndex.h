#pragma once

#include "platform/linux/workspace/DesktopEntry.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One installed application: a desktop entry that won over the others of
// its id.
struct IndexedApp {
    QString entryId; // the file's id: "kde4/foo.desktop" in applications/ is "kde4-foo"
    QString id;      // the canonical id (AppAliases)
    QString file;
    DesktopEntry entry;
    bool listed = true; // neither NoDisplay nor a TryExec that is missing
};

// What a process is called, as /proc tells: the ways rule four of process
// identity can recognise an app by.
struct ProcessNames {
    QString exe;    // the executable's path
    QString argv0;  // as the process was started, or renamed itself
    QString script; // the script an interpreter runs, if any
    QByteArray comm;
};

// Every application entry of the data folders, read once. Folders earlier
// in the list win for the same entry id, as in the XDG lookup order, and a
// hidden entry hides that id in every later folder.
class DesktopEntryIndex {
public:
    DesktopEntryIndex() = default;
    // Reads `applications/` under each data folder.
    static DesktopEntryIndex scan(const QStringList &dataDirs);

    // The entry of a canonical id: the first of the entries that map onto it.
    const IndexedApp *app(const QString &id) const;
    const IndexedApp *entry(const QString &entryId) const;
    // Every entry, in the order of precedence.
    const QList<IndexedApp> &apps() const { return m_apps; }
    // Every entry file of a canonical id in every folder: those another
    // folder's entry of the same id shadows and hidden ones too. What an
    // app runs is what any of them runs.
    QList<const IndexedApp *> everyEntryOf(const QString &id) const;

    // The entry id of a desktop file by its path: relative to the
    // applications folder it is in, else its file name.
    QString entryIdOf(const QString &filePath) const;

    // The app whose Exec or TryExec program, StartupWMClass or name is what
    // the process is called: by its executable, the script it runs, its
    // argv[0], its kernel name; lastly by the folder its executable is in,
    // for apps whose launcher starts another binary beside the real one.
    std::optional<QString> match(const ProcessNames &names) const;
    // The app whose Exec or TryExec program an executable is, by its file
    // name; nothing for an interpreter, which any app may run.
    std::optional<QString> programOwner(const QString &exe) const;

    // The applications folders read, those missing included.
    const QStringList &applicationDirs() const { return m_dirs; }
    // Every folder read, subfolders included.
    const QStringList &foldersRead() const { return m_folders; }

private:
    void add(const QString &entryId, const QString &file, const DesktopEntry &entry);
    void indexPrograms(qsizetype at);
    std::optional<QString> pick(const QList<qsizetype> &candidates) const;
    std::optional<QString> lookup(const QHash<QString, QList<qsizetype>> &map, const QString &key) const;

    QStringList m_dirs;
    QStringList m_folders;
    QList<IndexedApp> m_apps;
    QList<IndexedApp> m_every; // every application entry file read, in the order read
    QHash<QString, qsizetype> m_byEntryId;
    QHash<QString, qsizetype> m_byId;
    QHash<QString, QList<qsizetype>> m_byProgram;   // file name of an Exec or TryExec program
    QHash<QString, QList<qsizetype>> m_byComm;      // the same cut to the kernel's 15 bytes
    QHash<QString, QList<qsizetype>> m_byName;      // StartupWMClass, entry id, one-word Name; lower case
    QHash<QString, QList<qsizetype>> m_byFolder;    // where a program lives outside the shared bin folders
};
