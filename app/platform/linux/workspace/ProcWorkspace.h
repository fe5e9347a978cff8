#pragma once

#include "platform/Workspace.h"
#include "platform/linux/workspace/DesktopEntryIndex.h"
#include "platform/linux/workspace/BuildIdCache.h"
#include "platform/linux/workspace/ProcessTable.h"
#include "platform/linux/workspace/WatchedPrograms.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <memory>

class DesktopEntryWatcher;
class GnomeShellFocus;
class KWinActiveWindow;
class QTimer;
class ProgramOpenWatch;
class WlrToplevels;
class XcbActiveWindow;

// Where the workspace looks. Tests point it at fixture trees; the defaults
// are the real system's.
struct ProcWorkspaceOptions {
    // Where processes are read. Signals always go by the real /proc, so a
    // workspace over another tree never sends any.
    QString procRoot = QStringLiteral("/proc");
    // Data folders whose applications/ hold desktop entries, earlier first.
    QStringList dataDirs;
    QString cgroupRoot;    // the unified cgroup mount; empty: none
    QByteArray display;    // the X display; empty: $DISPLAY
    bool watchWindows = true;
    // Activations on Wayland: KWin (through a script written into
    // scriptFolder) and GNOME Shell on the session bus, and the wlroots
    // compositor at waylandDisplay. Each one is used when the session
    // offers it.
    bool watchShells = false;
    QString scriptFolder;
    QByteArray waylandDisplay; // empty: none
    // How often launches are looked for while they are followed. Launches of
    // a watched program, and of any program through these dynamic loaders,
    // are seen at once, when the file is opened by the exec; the tick is
    // for the rest (a static program's renamed copy).
    int launchTickMs = 500;
    QByteArrayList loaders;
    uint uid = 0;          // whose processes count
    qint64 selfPid = 0;    // never signalled, nor its children

    // The running system: the XDG data folders with Flatpak's and Snap's
    // exports, the cgroup mount, this user and this process; in a Wayland
    // session, its compositor and shell.
    static ProcWorkspaceOptions system();
    // The XDG data folders in lookup order: $XDG_DATA_HOME, the user's and
    // the system's Flatpak exports, $XDG_DATA_DIRS, then Snap's.
    static QStringList standardDataDirs();
};

// The Linux workspace: processes from /proc, launches by a 500 ms look at
// which process numbers are new and at once when a watched program's file
// or a dynamic loader is opened (as an exec does), activations from the X
// server when there is one and from the Wayland compositor or shell (KWin,
// GNOME Shell, wlroots), apps from desktop entries (watched for changes),
// and ending instances through pidfds.
class ProcWorkspace final : public Workspace {
    Q_OBJECT
public:
    explicit ProcWorkspace(const ProcWorkspaceOptions &options = ProcWorkspaceOptions::system(),
                           QObject *parent = nullptr);
    ~ProcWorkspace() override;

    // After a watched program was opened, as by its exec: the moment the
    // process shows it, and a later look for a slower start.
    static constexpr int soonMs[] = {5, 50};
    // The least time between two such looks: a build's stream of execs
    // costs at most this many looks a second.
    static constexpr int soonGapMs = 20;

    QList<RunningApp> runningApps() const override;
    bool hasEnded(const RunningApp &app) const override;
    bool forceTerminate(const RunningApp &app) override;
    bool terminate(const RunningApp &app) override;

    std::optional<RunningApp> instanceOf(qint64 pid, quint64 startTime) const override;
    std::optional<int> browserWindows(const RunningApp &instance) const override;
    std::optional<DesktopApp> desktopApp(const QString &id) const override;
    QList<DesktopApp> installedApps() const override;
    bool open(const QString &id, const QStringList &urls = {}) override;

    void watchLaunches(bool on) override;
    AppPrograms programsOf(const QString &id) const override;
    void watchPrograms(const ProgramsById &apps) override;

    // Whether activations are followed (an X server is connected).
    bool watchesActivation() const;
    // Whether forceTerminate went by the app scope's cgroup.kill last time.
    bool lastKillByCgroup() const { return m_lastKillByCgroup; }

    // Announces as activated every running instance of the app a compositor
    // names by an app id (Wayland's app_id, KWin's desktop file name): a
    // desktop entry id or any name of the alias table.
    void appActivated(const QString &appId);

Q_SIGNALS:
    // The desktop entries were read again.
    void appsChanged();

private:
    void tick();
    void programOpened();
    void soonTick();
    void windowActivated(qint64 pid);
    void kwinActivated(qint64 pid, const QString &desktopFile);
    QList<TrackedProcess> instancesOf(const QString &appId);
    void entriesChanged();
    void rebuildWatched();
    void watchOpens();
    RunningApp toRunningApp(const TrackedProcess &process) const;
    bool signalInstance(const RunningApp &app, int signal);

    ProcWorkspaceOptions m_options;
    DesktopEntryIndex m_index;
    mutable ProcessTable m_table;
    mutable BuildIdCache m_buildIds;
    ProgramsById m_watchedApps;
    WatchedPrograms m_watched;
    int m_ticksToRecheck = 0;
    int m_roundsToRecheckAll = 0;
    QElapsedTimer m_clock;
    QTimer *m_timer = nullptr;
    QTimer *m_soon = nullptr;
    int m_soonLooks = 0;
    qint64 m_lastSoonLook = -ProcWorkspace::soonGapMs;
    ProgramOpenWatch *m_programs = nullptr;
    DesktopEntryWatcher *m_watcher = nullptr;
    XcbActiveWindow *m_windows = nullptr;
    KWinActiveWindow *m_kwin = nullptr;
    GnomeShellFocus *m_gnomeShell = nullptr;
    WlrToplevels *m_toplevels = nullptr;
    bool m_lastKillByCgroup = false;
};
