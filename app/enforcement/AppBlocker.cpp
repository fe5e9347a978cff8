#include "enforcement/AppBlocker.h"

#include "BlockRules.h"
#include "config/ConfigStore.h"
#include "enforcement/BlockerText.h"
#include "enforcement/PanelContent.h"
#include "status/WordStatus.h"
#include "time/Clock.h"
#include "time/Scheduler.h"

#include <QPointer>

#include <algorithm>
#include <limits>

namespace {

QString displayName(const RunningApp &app)
{
    return app.name.isEmpty() ? app.id : app.name;
}

// At least a second, so the warning is seen before the app goes; at most
// what the panel's countdown can hold, whatever a hand-edited file says.
int warningSeconds(Count configured)
{
    return int(std::clamp<Count>(configured, 1, std::numeric_limits<int>::max()));
}

} // namespace

AppBlocker::AppBlocker(Services services, QObject *parent)
    : QObject(parent)
    , m_s(services)
{
    connect(&m_s.workspace, &Workspace::launched, this, &AppBlocker::appEvent);
    connect(&m_s.workspace, &Workspace::activated, this, &AppBlocker::appEvent);
    connect(&m_s.workspace, &Workspace::focusChanged, this, &AppBlocker::sweep);
    connect(&m_s.config, &ConfigStore::changed, this, &AppBlocker::followLaunches);
    connect(&m_s.status, &WordStatus::changed, this, &AppBlocker::followLaunches);
    followLaunches();
}

void AppBlocker::followLaunches()
{
    const bool anyApp = !m_s.config.config().blockedApps.isEmpty() || !m_permissionBlocked.isEmpty();
    m_s.workspace.watchLaunches(m_s.status.blocking() && anyApp);
}

void AppBlocker::sweep()
{
    followLaunches();
    const QList<RunningApp> running = m_s.workspace.runningApps();
    for (const RunningApp &app : running)
        check(app);
}

void AppBlocker::appEvent(const RunningApp &app)
{
    check(app);
}

bool AppBlocker::isBlocked(const RunningApp &app) const
{
    if (!m_s.status.blocking() || app.id.isEmpty())
        return false;
    // Inkfence itself stays, whatever the lists say. Other refusals are made
    // when an app is listed: a name is the entry's to change at will.
    if (BlockRules::isInkfence(app.id))
        return false;
    return m_s.config.config().blockedApps.contains(app.id) || isPermissionBlocked(app);
}

bool AppBlocker::isPermissionBlocked(const RunningApp &app) const
{
    return std::any_of(m_permissionBlocked.cbegin(), m_permissionBlocked.cend(),
                       [&app](const RunningApp &unreadable) { return keyOf(unreadable) == keyOf(app); });
}

bool AppBlocker::isPending(const RunningApp &app) const
{
    return m_pending.count(keyOf(app)) > 0;
}

void AppBlocker::check(const RunningApp &app)
{
    // A process already counting down keeps its first countdown.
    if (!isBlocked(app) || !m_pending.insert(keyOf(app)).second)
        return;
    // Fresh counts may show the goal reached before the quit step runs.
    m_s.status.requestCheck(false);

    const int seconds = warningSeconds(m_s.config.config().warningSeconds);
    const QString name = displayName(app);
    const auto progress = m_s.status.progress();
    PanelContent content;
    content.icon = QStringLiteral("lock.fill");
    content.tint = ThemeColor::Secondary;
    content.title = BlockerText::title(name);
    content.subtitle = BlockerText::firstThen(name, m_s.status.activeSprint(),
                                              progress ? std::optional(progress->unit) : std::nullopt, m_s.clock.now());
    if (isPermissionBlocked(app))
        content.detail = BlockerText::permissionDetail(name);
    content.countdown = seconds;
    content.showProgress = true;
    // The panel stays two seconds past the quit, so the quit is seen.
    m_s.panel.show(content, seconds + 2.0);

    QPointer<AppBlocker> self(this);
    m_s.scheduler.after(qint64(seconds) * 1000, [self, app] {
        if (self)
            self->quit(app);
    });
}

void AppBlocker::quit(const RunningApp &app)
{
    m_pending.erase(keyOf(app));
    // Goal reached, blocking stopped, the app unlisted or its browser readable
    // again during the countdown: the app stays.
    if (m_s.workspace.hasEnded(app) || !isBlocked(app))
        return;
    if (!m_s.workspace.forceTerminate(app))
        m_s.workspace.terminate(app);
    sweepAfterQuit();
}

void AppBlocker::sweepAfterQuit()
{
    // Quit steps that end close together share one look.
    if (m_sweepDue)
        return;
    m_sweepDue = true;
    QPointer<AppBlocker> self(this);
    m_s.scheduler.after(afterQuitMs, [self] {
        if (!self)
            return;
        self->m_sweepDue = false;
        self->sweep();
    });
}
