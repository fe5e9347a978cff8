#pragma once

#include "platform/Workspace.h"

#include <QHash>
#include <QList>

// Runs the apps the test puts in `running`, announces launches and
// activations when told, and records every request to end an app.
class FakeWorkspace final : public Workspace {
public:
    QList<RunningApp> runningApps() const override { return running; }
    bool hasEnded(const RunningApp &app) const override { return !running.contains(app); }
    bool forceTerminate(const RunningApp &app) override
    {
        forceTerminated << app;
        if (!forceTerminateWorks)
            return false;
        running.removeAll(app);
        return true;
    }
    bool terminate(const RunningApp &app) override
    {
        terminated << app; // a polite request the app may ignore: it keeps running
        return true;
    }

    // A running instance's lead, or a process the test put under one.
    std::optional<RunningApp> instanceOf(qint64 pid, quint64 startTime) const override
    {
        for (const RunningApp &app : running) {
            if ((app.pid == pid && app.startTime == startTime) || (children.value(pid) == app.pid && pid != 0))
                return app;
        }
        return std::nullopt;
    }
    std::optional<int> browserWindows(const RunningApp &instance) const override
    {
        const auto it = windows.constFind(instance.pid);
        return it == windows.cend() ? std::nullopt : std::optional<int>(*it);
    }

    std::optional<DesktopApp> desktopApp(const QString &id) const override
    {
        for (const DesktopApp &app : installed) {
            if (app.id == id)
                return app;
        }
        return std::nullopt;
    }
    QList<DesktopApp> installedApps() const override { return installed; }
    bool open(const QString &id, const QStringList &urls) override
    {
        opened << Opened{id, urls};
        return true;
    }

    AppPrograms programsOf(const QString &id) const override { return programs.value(id); }
    void watchPrograms(const ProgramsById &apps) override { watched = apps; }
    void watchLaunches(bool on) override { watchingLaunches = on; }

    // Starts the app (once) and tells whoever listens.
    void launch(const RunningApp &app)
    {
        if (!running.contains(app))
            running << app;
        Q_EMIT launched(app);
    }
    void activate(const RunningApp &app) { Q_EMIT activated(app); }
    // Something came to the front, the desktop does not say what.
    void focus() { Q_EMIT focusChanged(); }
    // The app quits by itself.
    void end(const RunningApp &app) { running.removeAll(app); }

    struct Opened {
        QString id;
        QStringList urls;
    };

    QList<RunningApp> running;
    QList<DesktopApp> installed;
    bool forceTerminateWorks = true;
    QList<RunningApp> forceTerminated;
    QList<RunningApp> terminated;
    QList<Opened> opened;
    QHash<qint64, qint64> children; // a process's pid -> the lead pid of the instance it is part of
    QHash<qint64, int> windows;     // an instance's lead pid -> its browser windows; none: not counted
    ProgramsById programs; // what each installed app runs
    ProgramsById watched;  // as the last watchPrograms said
    bool watchingLaunches = true;
};
