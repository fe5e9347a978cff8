#include "platform/linux/desktop/UserUnit.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QProcess>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace UserUnit {

namespace {

const QString service = u"org.freedesktop.systemd1"_s;
const QString path = u"/org/freedesktop/systemd1"_s;
const QString managerInterface = u"org.freedesktop.systemd1.Manager"_s;

// Bounded: a hung manager must not hang Inkfence's start or end.
constexpr int callMs = 5000;

// A session bus connection of our own for each use. Qt closes its default
// one for good with the application object that opened it, and the
// hand-over and the wait for the claim run under a short-lived one before
// Inkfence's own, which needs the bus for everything else.
class Bus {
public:
    Bus()
        : m_connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"inkfence-user-unit"_s))
    {
    }
    ~Bus() { QDBusConnection::disconnectFromBus(m_connection.name()); }
    Bus(const Bus &) = delete;
    Bus &operator=(const Bus &) = delete;

    bool isConnected() const { return m_connection.isConnected(); }
    QDBusConnection &connection() { return m_connection; }

private:
    QDBusConnection m_connection;
};

QDBusMessage callManager(const QString &method, const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, managerInterface, method);
    call.setArguments(arguments);
    Bus bus;
    return bus.connection().call(call, QDBus::Block, callMs);
}

// systemctl reaches the manager the same way as we do, through the session's
// runtime folder, and waits for the unit's READY=1.
std::optional<QString> systemctl(const QStringList &arguments, int timeoutMs)
{
    QProcess process;
    process.start(u"systemctl"_s, QStringList{u"--user"_s} + arguments);
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(1000);
        return std::nullopt;
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

QString name()
{
    return u"inkfence.service"_s;
}

bool runningUnderUnit()
{
    return !qEnvironmentVariableIsEmpty("INKFENCE_UNIT") && !qEnvironmentVariableIsEmpty("INVOCATION_ID");
}

std::optional<QString> execProgram(const QString &shown)
{
    static const QRegularExpression pathField(u"(?:^|[{;]\\s*)path=([^;]+?)\\s*;"_s);
    const QRegularExpressionMatch match = pathField.match(shown);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

bool hasUnitFor(const QString &program)
{
    if (!Bus().isConnected())
        return false;
    const std::optional<QString> shown = systemctl({u"show"_s, u"--property=ExecStart"_s, u"--value"_s, name()}, callMs);
    return shown && execProgram(*shown) == program;
}

bool start()
{
    // Long enough for a slow login; Type=notify makes it wait for READY=1.
    return systemctl({u"start"_s, name()}, 90000).has_value();
}

bool stop()
{
    return callManager(u"StopUnit"_s, {name(), u"replace"_s}).type() == QDBusMessage::ReplyMessage;
}

bool sessionEnding()
{
    {
        Bus bus;
        if (!bus.isConnected())
            return false;
        // The manager's own end: it stops every unit, ours with them.
        QDBusInterface properties(service, path, u"org.freedesktop.DBus.Properties"_s, bus.connection());
        properties.setTimeout(callMs);
        const QDBusReply<QDBusVariant> state = properties.call(u"Get"_s, managerInterface, u"SystemState"_s);
        if (state.isValid() && state.value().variant().toString() == u"stopping"_s)
            return true;
    }
    // A logout stops graphical-session.target; PartOf= queues our stop in the
    // same transaction, and After= runs ours first, so while we are being
    // stopped the target's stop job still waits in the queue.
    return stopQueued(u"graphical-session.target"_s);
}

bool stopQueued(const QString &unit)
{
    const QDBusMessage reply = callManager(u"ListJobs"_s, {});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    const QDBusArgument jobs = reply.arguments().constFirst().value<QDBusArgument>();
    jobs.beginArray();
    bool queued = false;
    while (!jobs.atEnd()) {
        uint id = 0;
        QString jobUnit, type, jobState;
        QDBusObjectPath job, unitPath;
        jobs.beginStructure();
        jobs >> id >> jobUnit >> type >> jobState >> job >> unitPath;
        jobs.endStructure();
        if (jobUnit == unit && type == u"stop"_s)
            queued = true;
    }
    jobs.endArray();
    return queued;
}

bool undoStop()
{
    if (!stopQueued(name()))
        return false;
    // A restart job takes the stop job's place (the user's `systemctl stop`
    // is told it was cancelled), and starts the unit again once this
    // process has ended.
    return callManager(u"RestartUnit"_s, {name(), u"replace"_s}).type() == QDBusMessage::ReplyMessage;
}

} // namespace UserUnit
