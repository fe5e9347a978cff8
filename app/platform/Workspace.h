#pragma once

#include "AppPrograms.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

// One running instance of an application: its lead process and who it is.
// The pair (pid, startTime) names a process for good: a later process that
// reuses the number has another start time.
struct RunningApp {
    QString id;   // canonical app id (the ids block rules use); empty when unknown
    QString name; // display name; the id when the desktop gives none
    qint64 pid = 0;
    quint64 startTime = 0; // in the system's own units; only compared
    bool operator==(const RunningApp &) const = default;
};

// An installed application, as its desktop entry describes it.
struct DesktopApp {
    QString id;   // canonical app id
    QString name; // Name=
    QString icon; // Icon=: a theme icon name or a file path
    QString exec; // Exec=, field codes and all
    bool operator==(const DesktopApp &) const = default;
};

// What Inkfence needs of the desktop's applications: which run, when one is
// launched or brought to the front, what is installed, and ending or
// opening one. The blocker, the browser watcher and the windows go through
// it; the platform layer implements it.
class Workspace : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Every running app instance of the current user that is known as an
    // app (has an id), in a stable order.
    virtual QList<RunningApp> runningApps() const = 0;
    // True once the instance's lead process is gone.
    virtual bool hasEnded(const RunningApp &app) const = 0;
    // SIGKILL to the instance and every process under it; false when that
    // could not be done (the caller then asks politely).
    virtual bool forceTerminate(const RunningApp &app) = 0;
    // SIGTERM, the same way.
    virtual bool terminate(const RunningApp &app) = 0;

    // The running app instance a process is part of, by its number and
    // start time; nothing when it runs no more or is no app's.
    virtual std::optional<RunningApp> instanceOf(qint64 pid, quint64 startTime) const = 0;
    // The main browser windows the desktop shows for an instance (normal,
    // managed, top-level windows of its processes in the "browser" role);
    // nothing where windows can't be counted, as on a Wayland desktop.
    virtual std::optional<int> browserWindows(const RunningApp &instance) const = 0;

    // The desktop entry of an app id; nothing when it is not installed.
    virtual std::optional<DesktopApp> desktopApp(const QString &id) const = 0;
    // Every installed application that a person can start.
    virtual QList<DesktopApp> installedApps() const = 0;
    // Starts the app, handing it the addresses given; false when it could
    // not be started.
    virtual bool open(const QString &id, const QStringList &urls = {}) = 0;

    // Whether launches are looked for every moment (a listed app must be
    // warned as it starts) or only when the running apps are asked for,
    // which costs nothing while Inkfence waits. On to begin with.
    virtual void watchLaunches(bool on) = 0;

    // What the app runs, by every desktop entry of its id: the record kept
    // when it is listed. Empty when nothing of it is installed.
    virtual AppPrograms programsOf(const QString &id) const = 0;
    // The apps whose instances must be known by what they run, whatever
    // they are called or started by, with the programs recorded for them.
    virtual void watchPrograms(const ProgramsById &apps) = 0;

Q_SIGNALS:
    // An app instance started: once per instance, as soon as it is known
    // which app it is. Processes it starts are part of it, not launches.
    void launched(const RunningApp &app);
    // A window was brought to the front; `app` is the instance its process
    // belongs to, with an empty id when no app is known for it.
    void activated(const RunningApp &app);
    // A window came to the front, but the desktop does not say whose (GNOME
    // on Wayland): whoever cares looks at every running app again.
    void focusChanged();
};

Q_DECLARE_METATYPE(RunningApp)
