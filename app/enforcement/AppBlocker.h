#pragma once

#include "platform/Workspace.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <set>
#include <utility>

class Clock;
class ConfigStore;
class PanelPresenter;
class Scheduler;
class WordStatus;

// Deals with running applications while blocking is in force: a blocked app
// that runs, is launched or is brought to the front gets a warning with a
// countdown, and is quit when the countdown is over unless by then it is no
// longer blocked. There is one for the whole run; it follows the workspace's
// launches and activations itself, and the composition root sweeps after
// every change of the status engine.
class AppBlocker : public QObject {
    Q_OBJECT
public:
    struct Services {
        WordStatus &status;
        ConfigStore &config;
        Workspace &workspace;
        PanelPresenter &panel;
        Scheduler &scheduler;
        const Clock &clock;
    };

    explicit AppBlocker(Services services, QObject *parent = nullptr);

    // How long after a quit step the running apps are looked at again: a
    // killed app is gone by then, one that survived or came back is warned
    // afresh.
    static constexpr qint64 afterQuitMs = 1000;

    // Warns about every blocked app that runs, in the workspace's order.
    void sweep();
    // For the workspace's `launched` and `activated` signals.
    void appEvent(const RunningApp &app);
    // Whether the app may not run right now. Asked at the warning and again
    // when its countdown is over.
    bool isBlocked(const RunningApp &app) const;

    // Running browsers closed whole because Inkfence can't read their tabs:
    // instances, not browsers, since another instance of the same browser
    // may well be read. Only the browser watcher changes them, and it sweeps
    // afterwards.
    const QList<RunningApp> &permissionBlocked() const { return m_permissionBlocked; }
    void setPermissionBlocked(QList<RunningApp> instances)
    {
        m_permissionBlocked = std::move(instances);
        followLaunches();
    }
    bool isPermissionBlocked(const RunningApp &app) const;

    // A warning for this process is under way and its quit step has not run.
    bool isPending(const RunningApp &app) const;
    // Some warning is under way.
    bool anyPending() const { return !m_pending.empty(); }

private:
    // The pid with the process's start time: a pid freed by a quit app may
    // be taken by a new process, which must be warned afresh.
    using ProcessKey = std::pair<qint64, quint64>;
    static ProcessKey keyOf(const RunningApp &app) { return {app.pid, app.startTime}; }

    void check(const RunningApp &app);
    // Launches matter only while an app may be blocked: otherwise the
    // workspace need not look for them every moment.
    void followLaunches();
    void quit(const RunningApp &app);
    void sweepAfterQuit();

    Services m_s;
    std::set<ProcessKey> m_pending;
    QList<RunningApp> m_permissionBlocked;
    bool m_sweepDue = false;
};
