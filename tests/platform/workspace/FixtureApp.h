#pragma once

#include "platform/Workspace.h"

#include <QByteArrayList>
#include <QList>
#include <QSignalSpy>
#include <QString>
#include <QStringList>

#include <optional>

// The test's stand-in app (fixture-app.cpp), started for real and detached
// as a desktop would start it, with a report file to tell what it does.
// Whatever it started is killed when the object goes.
class FixtureApp {
public:
    static QString program();
    // A desktop entry that starts the fixture app; `exec` is appended to its
    // Exec line (after the program).
    static QByteArray desktopEntry(const QString &name, const QString &execTail = {});

    explicit FixtureApp(const QString &reportPath);
    ~FixtureApp();
    FixtureApp(const FixtureApp &) = delete;
    FixtureApp &operator=(const FixtureApp &) = delete;

    // Starts `program` (the fixture app by default) detached, with
    // --report added; false when it could not be started.
    bool start(const QStringList &args, const QString &program = {});
    // The same through a program that execs it: `wrapper wrapperArgs app args`.
    bool startWrapped(const QString &wrapper, const QStringList &wrapperArgs, const QStringList &args = {});
    // Waits (bounded) for the "ready" line.
    bool waitReady(int timeoutMs = 10000);

    qint64 pid() const { return m_pid; }
    qint64 childPid() const { return m_childPid; }
    QByteArrayList reportLines() const;
    bool reported(const QByteArray &line) const { return reportLines().contains(line); }

    // Its process as the workspace would name it, start time and all.
    std::optional<RunningApp> runningApp(const QString &id) const;

private:
    QString m_report;
    qint64 m_pid = 0;
    qint64 m_childPid = 0;
};

// Whether the workspace announced a launch of `pid`; its RunningApp then.
std::optional<RunningApp> launchOf(const QSignalSpy &spy, qint64 pid);

// A process that has ended, or ended and waits to be reaped.
bool isGone(qint64 pid);
