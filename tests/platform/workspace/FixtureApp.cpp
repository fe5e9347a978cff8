/*
 * Runs a real helper process for the workspace tests and follows it through a report file. A start
 * call launches it detached and notes the pid; waitReady() then polls the report and takes over
 * the pids the app gives for itself and its child, so childPid() means something only after that.
 * The destructor kills both, and the free functions look up launches in a signal spy and process
 * state in /proc.
 */
#include "FixtureApp.h"

#include "platform/linux/workspace/ProcFs.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <csignal>

QString FixtureApp::program()
{
    return QStringLiteral(INKFENCE_FIXTURE_APP);
}

QByteArray FixtureApp::desktopEntry(const QString &name, const QString &execTail)
{
    // Nothing is quoted here, so execTail must already be in Exec syntax; field codes in it pass
    // through unchanged.
    return "[Desktop Entry]\nType=Application\nName=" + name.toUtf8() + "\nExec=" + program().toUtf8()
           + (execTail.isEmpty() ? QByteArray() : ' ' + execTail.toUtf8()) + "\n";
}

FixtureApp::FixtureApp(const QString &reportPath)
    : m_report(reportPath)
{
}

FixtureApp::~FixtureApp()
{
    // Zero means no pid is known, and must be skipped: kill() with pid 0 would signal the test's
    // own process group.
    for (qint64 pid : {m_childPid, m_pid}) {
        // Only what is still the process it started as.
        if (pid > 0 && !isGone(pid))
            ::kill(pid_t(pid), SIGKILL);
    }
}

bool FixtureApp::start(const QStringList &args, const QString &program)
{
    qint64 pid = 0;
    const bool started = QProcess::startDetached(program.isEmpty() ? FixtureApp::program() : program,
                                                 QStringList{QStringLiteral("--report"), m_report} + args,
                                                 QString(), &pid);
    m_pid = started ? pid : 0;
    return started && pid > 0;
}

bool FixtureApp::waitReady(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        for (const QByteArray &line : reportLines()) {
            const QByteArrayList words = line.split(' ');
            if (words.size() == 3 && words[0] == "ready") {
                // For "ready 4120 4121" the app is 4120 and its child 4121. This replaces the pid
                // from the start call, which belonged to the wrapper if one was used.
                m_pid = words[1].toLongLong();
                m_childPid = words[2].toLongLong();
                return true;
            }
        }
        // qWait() keeps the event loop running, so signals still arrive while the test waits.
        QTest::qWait(20);
    }
    return false;
}

QByteArrayList FixtureApp::reportLines() const
{
    QFile file(m_report);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArrayList lines = file.readAll().split('\n');
    // The newline that ends the last line leaves an empty piece after the split.
    lines.removeAll(QByteArray());
    return lines;
}

bool FixtureApp::startWrapped(const QString &wrapper, const QStringList &wrapperArgs, const QStringList &args)
{
    qint64 pid = 0;
    const bool started = QProcess::startDetached(
        wrapper, wrapperArgs + QStringList{program(), QStringLiteral("--report"), m_report} + args, QString(), &pid);
    m_pid = started ? pid : 0;
    return started && pid > 0;
}

std::optional<RunningApp> FixtureApp::runningApp(const QString &id) const
{
    const auto stat = ProcFs::stat(QStringLiteral("/proc"), m_pid);
    if (!stat)
        return std::nullopt;
    return RunningApp{id, QString(), m_pid, stat->startTime};
}

std::optional<RunningApp> launchOf(const QSignalSpy &spy, qint64 pid)
{
    for (const QList<QVariant> &args : spy) {
        const auto app = args.value(0).value<RunningApp>();
        if (app.pid == pid)
            return app;
    }
    return std::nullopt;
}

bool isGone(qint64 pid)
{
    const auto stat = ProcFs::stat(QStringLiteral("/proc"), pid);
    // A killed process keeps its /proc entry until its parent reaps it, so a readable stat alone
    // does not prove it is running.
    return !stat || stat->isDead();
}
