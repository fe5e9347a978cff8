#pragma once

#include "AppPrograms.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QHash>
#include <QString>

#include <optional>

class BuildIdCache;
class DesktopEntryIndex;

// The programs of the apps that must be known by what they run (the listed
// apps and the scanned browsers): a process whose executable is one of
// them, or a file of the same content, is that app whatever it is called,
// whatever scope or launch variables it has. Interpreters and shared
// launchers are never among them: a script app is known by its script.
class WatchedPrograms {
public:
    WatchedPrograms() = default;

    // From every desktop entry of each id (hidden and shadowed ones too)
    // and the programs recorded for it. Ids earlier in the map win a
    // program two of them name.
    static WatchedPrograms build(const ProgramsById &apps, const DesktopEntryIndex &index, BuildIdCache &cache);

    // What the entries of an id run: the resolved paths of their programs
    // (a launcher script seen through to the binaries it starts) and the
    // build-ids of those that are ELF files.
    static AppPrograms programsOf(const QString &id, const DesktopEntryIndex &index, BuildIdCache &cache);

    // Whether a program of this name is an interpreter or a launcher shared
    // by many apps, which says nothing of the app it runs.
    static bool isSharedLauncher(const QString &fileName);

    // The watched app whose program a process runs: by its executable's
    // path (as /proc/PID/exe reads), else by the content's build-id.
    std::optional<QString> match(const QString &procRoot, qint64 pid, const QByteArray &exe) const;
    // The same for a process of the dynamic loader, which runs the program
    // named in its arguments without an exec: `ld-linux-x86-64.so.2 ~/app`.
    std::optional<QString> matchLoaded(const QString &procRoot, qint64 pid, const QByteArrayList &argv) const;

    // Whether a program is the dynamic loader.
    static bool isLoader(const QString &fileName);

    // The program files known by path.
    QByteArrayList paths() const { return m_byPath.keys(); }

    bool isEmpty() const { return m_byPath.isEmpty() && m_byBuildId.isEmpty(); }

private:
    void add(const QString &id, const AppPrograms &programs);

    QHash<QByteArray, QString> m_byPath;
    QHash<QByteArray, QString> m_byBuildId;
    BuildIdCache *m_cache = nullptr;
};
