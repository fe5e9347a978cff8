/*
 * Joins the process table with the index of desktop entries, and tells listeners which apps start
 * and which become active. A periodic tick and the opening of watched files look for new
 * processes; window events from X, KWin, GNOME Shell or wlroots run a tick first, so that a launch
 * is announced before its activation. The table's answers rest on the index and on the watched
 * programs: when either changes, both are brought up to date before the table resolves its
 * processes again. Queries may refresh the table too, which is why it is mutable. An app is ended
 * through InstanceSignal, by process number and start time together.
 */
#include "platform/linux/workspace/ProcWorkspace.h"

#include "platform/linux/RuntimeFolder.h"
#include "platform/linux/workspace/AppAliases.h"
#include "platform/linux/workspace/DesktopEntryWatcher.h"
#include "platform/linux/workspace/DesktopExec.h"
#include "platform/linux/workspace/GnomeShellFocus.h"
#include "platform/linux/workspace/InstanceSignal.h"
#include "platform/linux/workspace/KWinActiveWindow.h"
#include "platform/linux/workspace/ProcFs.h"
#include "platform/linux/workspace/ProgramOpenWatch.h"
#include "platform/linux/workspace/WlrToplevels.h"
#include "platform/linux/workspace/XcbActiveWindow.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <csignal>
#include <utility>

#include <unistd.h>

namespace {

// "/a:b::/c" gives /a and /c. The fallback steps in when no absolute path is left, so for an unset
// variable too.
QStringList splitPathList(const QByteArray &value, const QStringList &fallback)
{
    QStringList dirs;
    for (const QByteArray &part : value.split(':')) {
        // Relative entries are invalid there and ignored, as XDG says.
        if (part.startsWith('/'))
            dirs.append(QFile::decodeName(part));
    }
    return dirs.isEmpty() ? fallback : dirs;
}

} // namespace

QStringList ProcWorkspaceOptions::standardDataDirs()
{
    const QString home = QDir::homePath();
    QString dataHome = QFile::decodeName(qgetenv("XDG_DATA_HOME"));
    // Covers an unset variable as well as a relative path.
    if (!dataHome.startsWith(QLatin1Char('/')))
        dataHome = home + QStringLiteral("/.local/share");
    QStringList dirs{dataHome, dataHome + QStringLiteral("/flatpak/exports/share"),
                     QStringLiteral("/var/lib/flatpak/exports/share")};
    dirs += splitPathList(qgetenv("XDG_DATA_DIRS"),
                          {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")});
    dirs.append(QStringLiteral("/var/lib/snapd/desktop"));
    // Cleaned before duplicates go, so that "/usr/share/" and "/usr/share" count as one. The first
    // of two stays, which keeps the lookup order.
    for (QString &dir : dirs)
        dir = QDir::cleanPath(dir);
    dirs.removeDuplicates();
    return dirs;
}

ProcWorkspaceOptions ProcWorkspaceOptions::system()
{
    ProcWorkspaceOptions options;
    options.dataDirs = standardDataDirs();
    options.cgroupRoot = InstanceSignal::cgroupRoot();
    options.uid = ::getuid();
    options.selfPid = ::getpid();
    // Under XWayland too: the X server sees only its own windows activated.
    options.waylandDisplay = qgetenv("WAYLAND_DISPLAY");
    // The session type alone is enough: the shells are reached over D-Bus and need no display
    // name, unlike the wlroots connection.
    options.watchShells =
        !options.waylandDisplay.isEmpty() || qgetenv("XDG_SESSION_TYPE").compare("wayland", Qt::CaseInsensitive) == 0;
    options.scriptFolder = appRuntimeFolder();
    if (const QByteArray loader = ProgramOpenWatch::dynamicLoader(); !loader.isEmpty())
        options.loaders << loader;
    return options;
}

ProcWorkspace::ProcWorkspace(const ProcWorkspaceOptions &options, QObject *parent)
    : Workspace(parent)
    , m_options(options)
    , m_index(DesktopEntryIndex::scan(options.dataDirs))
    , m_table(options.procRoot, options.uid)
    , m_timer(new QTimer(this))
    , m_soon(new QTimer(this))
    , m_programs(new ProgramOpenWatch(this))
    , m_watcher(new DesktopEntryWatcher(this))
{
    qRegisterMetaType<RunningApp>();
    // Handed over once, by address. rebuildWatched later assigns into this same object, so it must
    // stay where it is as long as the table does.
    m_table.setWatched(&m_watched);
    m_clock.start();
    // Takes in what already runs, without a launched signal for it. The clock has to be started
    // before, as its time is passed along.
    m_table.prime(m_index, m_clock.elapsed());

    m_watcher->watch(m_index);
    connect(m_watcher, &DesktopEntryWatcher::changed, this, &ProcWorkspace::entriesChanged);

    m_timer->setInterval(options.launchTickMs);
    connect(m_timer, &QTimer::timeout, this, &ProcWorkspace::tick);
    m_timer->start();
    m_soon->setSingleShot(true);
    m_soon->setTimerType(Qt::PreciseTimer);
    connect(m_soon, &QTimer::timeout, this, &ProcWorkspace::soonTick);
    connect(m_programs, &ProgramOpenWatch::opened, this, &ProcWorkspace::programOpened);
    // Comes after the timer's start: watchOpens includes the loaders only while the timer is
    // active.
    watchOpens();

    if (options.watchWindows) {
        m_windows = new XcbActiveWindow(options.display, this);
        connect(m_windows, &XcbActiveWindow::activated, this, &ProcWorkspace::windowActivated);
    }
    if (options.watchShells && QDBusConnection::sessionBus().isConnected()) {
        m_kwin = new KWinActiveWindow(QDBusConnection::sessionBus(), options.scriptFolder, this);
        connect(m_kwin, &KWinActiveWindow::activated, this, &ProcWorkspace::kwinActivated);
        m_gnomeShell = new GnomeShellFocus(QDBusConnection::sessionBus(), this);
        connect(m_gnomeShell, &GnomeShellFocus::focusChanged, this, [this] {
            // The window may be an app's that started since the last tick.
            tick();
            Q_EMIT focusChanged();
        });
    }
    if (!options.waylandDisplay.isEmpty()) {
        m_toplevels = new WlrToplevels(options.waylandDisplay, this);
        // An object that found no compositor is of no use: it is deleted, and the member is null
        // again instead of dangling.
        if (m_toplevels->isConnected())
            connect(m_toplevels, &WlrToplevels::activated, this, &ProcWorkspace::appActivated);
        else
            delete std::exchange(m_toplevels, nullptr);
    }
}

// The objects behind the raw pointers all have this one as their parent. QObject deletes them,
// after the value members such as m_table and m_watched are gone.
ProcWorkspace::~ProcWorkspace() = default;

// Speaks for the X server alone: a session followed just through KWin, GNOME Shell or wlroots gets
// false.
bool ProcWorkspace::watchesActivation() const
{
    return m_windows && m_windows->isConnected();
}

// The name is the first of these that isn't empty: that of the entry the id resolves to, that of
// any other entry of the app, the id itself. A process without an id goes by the kernel's short
// name for it.
RunningApp ProcWorkspace::toRunningApp(const TrackedProcess &process) const
{
    RunningApp app;
    app.id = process.id;
    app.pid = process.pid;
    app.startTime = process.startTime;
    if (const IndexedApp *entry = m_index.app(process.id))
        app.name = entry->entry.name;
    // An app whose entry the user hid is still called by its name.
    if (app.name.isEmpty() && !process.id.isEmpty()) {
        for (const IndexedApp *entry : m_index.everyEntryOf(process.id)) {
            if (!entry->entry.name.isEmpty()) {
                app.name = entry->entry.name;
                break;
            }
        }
    }
    if (app.name.isEmpty())
        app.name = process.id.isEmpty() ? QString::fromUtf8(process.facts.comm) : process.id;
    return app;
}

void ProcWorkspace::tick()
{
    QList<TrackedProcess> news = m_table.poll(m_index, m_clock.elapsed());
    // Both counters start at 0, so the very first tick rechecks everyone. If recheckMs were four
    // times launchTickMs, the counter would be set to 4 and every fourth tick would recheck.
    // Window events call tick as well, so this counts looks, not time.
    if (--m_ticksToRecheck <= 0) {
        m_ticksToRecheck = int(ProcessTable::recheckMs / m_options.launchTickMs);
        const bool everyone = --m_roundsToRecheckAll <= 0;
        if (everyone)
            m_roundsToRecheckAll = int(ProcessTable::recheckAllMs / ProcessTable::recheckMs);
        news += m_table.recheck(m_index, everyone);
    }
    // Both looks are finished before the first signal goes out: a handler that asks the workspace
    // something finds the table up to date.
    for (const TrackedProcess &process : std::as_const(news))
        Q_EMIT launched(toRunningApp(process));
}

void ProcWorkspace::programOpened()
{
    // Nobody waits for launches; or a look is due already, which a stream
    // of execs must not put off.
    if (!m_timer->isActive() || m_soon->isActive())
        return;
    // A new opening starts the series of looks over, from the short wait.
    m_soonLooks = 0;
    // With the last look at 1000 and the clock at 1008, the wait is max(5, 1000 + 20 - 1008) = 12
    // ms; at 1030 it is the usual 5. m_lastSoonLook starts at minus the gap, so the first look is
    // not held back.
    m_soon->start(int(std::max<qint64>(soonMs[0], m_lastSoonLook + soonGapMs - m_clock.elapsed())));
}

void ProcWorkspace::soonTick()
{
    // A process that was already known (a shell before its exec) is looked
    // at again too: the round over those that may run another program.
    m_lastSoonLook = m_clock.elapsed();
    QList<TrackedProcess> news = m_table.poll(m_index, m_lastSoonLook);
    news += m_table.recheck(m_index, false);
    for (const TrackedProcess &process : std::as_const(news))
        Q_EMIT launched(toRunningApp(process));
    // Another look follows only when this one found nothing. After the first, 50 - 5 = 45 ms are
    // waited, which puts the second about 50 ms after the opening; then the series ends and the
    // tick takes over.
    if (news.isEmpty() && ++m_soonLooks < int(std::size(soonMs)))
        m_soon->start(soonMs[m_soonLooks] - soonMs[m_soonLooks - 1]);
}

void ProcWorkspace::windowActivated(qint64 pid)
{
    // Launches come first: a window may belong to a process that is newer
    // than the last tick.
    tick();
    // The window's process need not be the lead: instanceOf finds the instance it belongs to.
    // Without one, nothing is announced.
    if (const auto process = m_table.instanceOf(pid, m_index, m_clock.elapsed()))
        Q_EMIT activated(toRunningApp(*process));
}

void ProcWorkspace::kwinActivated(qint64 pid, const QString &desktopFile)
{
    tick();
    // A number of 0 or less names no process; the desktop file name may still help then.
    const auto process = pid > 0 ? m_table.instanceOf(pid, m_index, m_clock.elapsed()) : std::nullopt;
    // The process tells best; the desktop file name is KWin's guess from
    // the window, for a process no rule knows.
    if ((!process || process->id.isEmpty()) && !desktopFile.isEmpty()) {
        const QList<TrackedProcess> named = instancesOf(desktopFile);
        // The name doesn't tell which instance owns the window, so each one is announced. With two
        // running, two signals go out and the process without an id gets none of its own.
        for (const TrackedProcess &instance : named)
            Q_EMIT activated(toRunningApp(instance));
        if (!named.isEmpty())
            return;
    }
    // Reached with a process that has an id, or with one that has none and whose desktop file name
    // matched nothing running. The second is announced all the same, under its short name.
    if (process)
        Q_EMIT activated(toRunningApp(*process));
}

// Takes an entry id with or without its suffix: "foo.desktop" is looked up as "foo". The index is
// asked first, the alias table only for what it doesn't have.
QList<TrackedProcess> ProcWorkspace::instancesOf(const QString &appId)
{
    QString entryId = appId;
    if (entryId.endsWith(QLatin1String(".desktop")))
        entryId.chop(8);
    const IndexedApp *entry = m_index.entry(entryId);
    const QString id = entry ? entry->id : AppAliases::canonical(entryId);
    QList<TrackedProcess> found;
    // Processes no rule knows have an empty id as well: without this return, an unknown name would
    // match all of them.
    if (id.isEmpty())
        return found;
    for (const TrackedProcess &instance : m_table.instances()) {
        if (instance.id == id)
            found.append(instance);
    }
    return found;
}

void ProcWorkspace::appActivated(const QString &appId)
{
    tick();
    // The loop runs over a list of copies, so a handler that makes the table look again doesn't
    // disturb it.
    for (const TrackedProcess &instance : instancesOf(appId))
        Q_EMIT activated(toRunningApp(instance));
}

// The order matters: the watched programs are built from the new index, and the table resolves
// against both. The signal comes last, when queries already answer from the new entries. Pointers
// got from the old index are not to be used past the first line.
void ProcWorkspace::entriesChanged()
{
    m_index = DesktopEntryIndex::scan(m_options.dataDirs);
    m_watcher->watch(m_index);
    rebuildWatched();
    m_table.reresolve(m_index);
    Q_EMIT appsChanged();
}

// Assigns in place, as the table was given the address of m_watched. It doesn't make the table
// resolve anew: callers do that afterwards.
void ProcWorkspace::rebuildWatched()
{
    m_watched = WatchedPrograms::build(m_watchedApps, m_index, m_buildIds);
    watchOpens();
}

// To be called after either of its inputs changes, the watched paths or the state of the timer.
void ProcWorkspace::watchOpens()
{
    // The loaders open for every exec on the system: watched only while
    // launches are followed.
    m_programs->watch(m_timer->isActive() ? m_watched.paths() + m_options.loaders : m_watched.paths());
}

AppPrograms ProcWorkspace::programsOf(const QString &id) const
{
    return WatchedPrograms::programsOf(id, m_index, m_buildIds);
}

void ProcWorkspace::watchPrograms(const ProgramsById &apps)
{
    // The same set again costs nothing: no rebuild and no new round over the processes.
    if (apps == m_watchedApps)
        return;
    m_watchedApps = apps;
    rebuildWatched();
    // What already runs is known by the new programs from now on.
    m_table.reresolve(m_index);
}

void ProcWorkspace::watchLaunches(bool on)
{
    if (on == m_timer->isActive())
        return;
    if (on) {
        // What started meanwhile is announced at the first tick, as a launch.
        m_timer->start();
    } else {
        m_timer->stop();
    }
    // Has to follow the start or stop above, since it asks the timer whether the loaders belong in
    // the list.
    watchOpens();
}

QList<RunningApp> ProcWorkspace::runningApps() const
{
    // Without the tick, the table is brought up to date now: nobody waits
    // for launches, but a browser started since must be seen.
    if (!m_timer->isActive()) {
        // What these two find is not announced from here: a query emits no launched signal.
        m_table.poll(m_index, m_clock.elapsed());
        m_table.recheck(m_index, false);
    }
    QList<RunningApp> apps;
    for (const TrackedProcess &process : m_table.instances())
        apps.append(toRunningApp(process));
    return apps;
}

// A process number alone proves nothing. If 42 was started at 1000 and now reads 9000, the app has
// ended and another process has its number. One that exited but wasn't reaped counts as ended, and
// so does one whose stat cannot be read.
bool ProcWorkspace::hasEnded(const RunningApp &app) const
{
    const auto stat = ProcFs::stat(m_options.procRoot, app.pid);
    return !stat || stat->startTime != app.startTime || stat->isDead();
}

bool ProcWorkspace::signalInstance(const RunningApp &app, int signal)
{
    // The processes of a fixture tree are not the ones these numbers name.
    if (m_options.procRoot != QLatin1String("/proc"))
        return false;
    InstanceSignal::Limits limits{m_options.uid, m_options.selfPid, m_options.cgroupRoot};
    // A process is spared only when it is known to be of a different app. One without an id, such
    // as a helper no rule knows, still goes down with the instance.
    limits.isAnotherApp = [this, id = app.id](qint64 pid) {
        const auto process = m_table.instanceOf(pid, m_index, m_clock.elapsed());
        return process && !process->id.isEmpty() && process->id != id;
    };
    const InstanceSignal::Outcome outcome = InstanceSignal::send(app.pid, app.startTime, signal, limits);
    // Only a kill updates the flag; a later SIGTERM leaves the answer about the last kill as it
    // was.
    if (signal == SIGKILL)
        m_lastKillByCgroup = outcome.byCgroup;
    return outcome.delivered;
}

bool ProcWorkspace::forceTerminate(const RunningApp &app)
{
    return signalInstance(app, SIGKILL);
}

// True says that the lead process got the signal, not that it ended: an app may handle SIGTERM in
// its own time or ignore it. hasEnded tells the rest.
bool ProcWorkspace::terminate(const RunningApp &app)
{
    return signalInstance(app, SIGTERM);
}

std::optional<RunningApp> ProcWorkspace::instanceOf(qint64 pid, quint64 startTime) const
{
    const auto stat = ProcFs::stat(m_options.procRoot, pid);
    // Checked before the table is asked, so that a number handed to a newer process isn't taken
    // for the old one.
    if (!stat || stat->startTime != startTime || stat->isDead())
        return std::nullopt;
    const auto process = m_table.instanceOf(pid, m_index, m_clock.elapsed());
    // Stricter than the activation signals: a process without an app id is no answer here. The
    // result describes the instance, so its pid may differ from the one passed in.
    if (!process || process->id.isEmpty())
        return std::nullopt;
    return toRunningApp(*process);
}

// No value means that the windows could not be counted, for want of an X server or of its list; 0
// means they were counted and none belongs to the instance.
std::optional<int> ProcWorkspace::browserWindows(const RunningApp &instance) const
{
    if (!m_windows || !m_windows->isConnected())
        return std::nullopt;
    const auto byPid = m_windows->browserWindowsByPid();
    if (!byPid)
        return std::nullopt;
    int count = 0;
    for (auto it = byPid->cbegin(); it != byPid->cend(); ++it) {
        // A window of any process of the instance is the instance's.
        const auto process = m_table.instanceOf(it.key(), m_index, m_clock.elapsed());
        // If process 50 leads the instance and has two windows, and its child 51 has one, both
        // resolve to 50 and the count is 3. The start time keeps out a later process with the same
        // number.
        if (process && process->pid == instance.pid && process->startTime == instance.startTime)
            count += it.value();
    }
    return count;
}

std::optional<DesktopApp> ProcWorkspace::desktopApp(const QString &id) const
{
    const IndexedApp *app = m_index.app(id);
    if (!app)
        return std::nullopt;
    // A copy, which stays valid when the index is scanned again.
    return DesktopApp{app->id, app->entry.name, app->entry.icon, app->entry.exec};
}

QList<DesktopApp> ProcWorkspace::installedApps() const
{
    QList<DesktopApp> apps;
    for (const IndexedApp &app : m_index.apps()) {
        // One entry per app: the one its id resolves to.
        if (app.listed && m_index.app(app.id) == &app)
            apps.append(DesktopApp{app.id, app.entry.name, app.entry.icon, app.entry.exec});
    }
    return apps;
}

bool ProcWorkspace::open(const QString &id, const QStringList &urls)
{
    const IndexedApp *app = m_index.app(id);
    if (!app)
        return false;
    const auto args = DesktopExec::split(app->entry.exec);
    if (!args)
        return false;
    bool started = true;
    // One call may take several commands. Each is a copy, since its first word is taken off as the
    // program.
    for (QStringList command : DesktopExec::commands(*args, urls)) {
        if (command.isEmpty())
            return false;
        const QString program = command.takeFirst();
        // The start stands left of the &&, so a command is tried even after an earlier one failed;
        // the result is true only if none did. An empty entry path leaves the new process in our
        // working folder.
        started = QProcess::startDetached(program, command, app->entry.path) && started;
    }
    return started;
}
