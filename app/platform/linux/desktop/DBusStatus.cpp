/*
 * Puts the latest StatusReport on the bus as read-only properties. publish() stores each report
 * and signals what differs from the one before, while handleMessage() answers reads from the
 * stored copy, so readers get the last published state. Both go through properties(), whose keys
 * and value types have to agree with the XML that introspect() returns. QtDBus calls
 * handleMessage() for the object, and requests from other users are refused there.
 */
#include "platform/linux/desktop/DBusStatus.h"

#include "platform/linux/desktop/BusCaller.h"

#include <QDBusMessage>
#include <QDBusVariant>


using namespace Qt::StringLiterals;

namespace {

const QString propertiesInterface = u"org.freedesktop.DBus.Properties"_s;

} // namespace

DBusStatus::DBusStatus(QDBusConnection bus, QObject *parent)
    : QDBusVirtualObject(parent)
    , m_bus(std::move(bus))
{
    // The chain stops at the first failure, and the name comes last: a client that sees the name
    // appear can read the properties at once.
    m_registered = m_bus.isConnected()
        && m_bus.registerVirtualObject(QString::fromLatin1(objectPath), this, QDBusConnection::SingleNode)
        && m_bus.registerService(QString::fromLatin1(serviceName));
}

DBusStatus::~DBusStatus()
{
    // Taken down in the reverse order, so the name is gone before the object behind it.
    if (m_bus.isConnected()) {
        m_bus.unregisterService(QString::fromLatin1(serviceName));
        m_bus.unregisterObject(QString::fromLatin1(objectPath));
    }
}

QVariantMap DBusStatus::properties(const StatusReport &report)
{
    // The explicit 64-bit types fix the D-Bus signatures: quint64 travels as "t" and qint64 as
    // "x", as introspect() declares them. A narrower type here would contradict the declaration.
    return {
        {u"Blocking"_s, report.blocking},
        {u"Title"_s, report.title},
        {u"Words"_s, QVariant::fromValue<quint64>(report.words)},
        {u"Goal"_s, QVariant::fromValue<quint64>(report.goal)},
        {u"Minutes"_s, QVariant::fromValue<quint64>(report.minutes)},
        {u"MinutesGoal"_s, QVariant::fromValue<quint64>(report.minutesGoal)},
        {u"SprintEnds"_s, QVariant::fromValue<qint64>(report.sprintEnds)},
        {u"Stage"_s, report.stage},
    };
}

void DBusStatus::publish(const StatusReport &report)
{
    // The first report is compared with a default StatusReport. If the words then go from 120 to
    // 150 and nothing else moves, the signal carries Words alone.
    const QVariantMap before = properties(m_report);
    m_report = report;
    const QVariantMap now = properties(m_report);
    QVariantMap changed;
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        if (before.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    }
    // The report is already stored by now; an unchanged one sends no signal.
    if (changed.isEmpty() || !m_registered)
        return;
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(objectPath), propertiesInterface,
                                                     u"PropertiesChanged"_s);
    // The last argument lists properties named without their value. It stays empty because each
    // changed property is sent with its new value.
    signal << QString::fromLatin1(interfaceName) << changed << QStringList();
    m_bus.send(signal);
}

QString DBusStatus::introspect(const QString &) const
{
    return uR"(<interface name="com.quillstreak.Inkfence1">
  <property name="Blocking" type="b" access="read"/>
  <property name="Title" type="s" access="read"/>
  <property name="Words" type="t" access="read"/>
  <property name="Goal" type="t" access="read"/>
  <property name="Minutes" type="t" access="read"/>
  <property name="MinutesGoal" type="t" access="read"/>
  <property name="SprintEnds" type="x" access="read"/>
  <property name="Stage" type="s" access="read"/>
</interface>
<interface name="org.freedesktop.DBus.Properties">
  <method name="Get"><arg name="interface" type="s" direction="in"/><arg name="name" type="s" direction="in"/><arg name="value" type="v" direction="out"/></method>
  <method name="GetAll"><arg name="interface" type="s" direction="in"/><arg name="properties" type="a{sv}" direction="out"/></method>
  <signal name="PropertiesChanged"><arg name="interface" type="s"/><arg name="changed" type="a{sv}"/><arg name="invalidated" type="as"/></signal>
</interface>
)"_s;
}

bool DBusStatus::handleMessage(const QDBusMessage &message, const QDBusConnection &connection)
{
    // False means not handled here and leaves the message to QtDBus.
    if (message.type() != QDBusMessage::MethodCallMessage || message.interface() != propertiesInterface)
        return false;
    if (!callerIsOurUser(connection, message)) {
        connection.send(message.createErrorReply(QDBusError::AccessDenied,
                                                 u"Only the user running Inkfence may read its status."_s));
        // A refusal is an answer too: true keeps QtDBus from replying to the same call again.
        return true;
    }
    const QList<QVariant> args = message.arguments();
    const QString interface = args.value(0).toString();
    // GetAll may leave the interface empty, Get may not. A missing argument reads as an empty
    // string, so a Get without arguments ends here as an unknown interface.
    if (interface != QLatin1StringView(interfaceName) && !(message.member() == u"GetAll"_s && interface.isEmpty())) {
        connection.send(message.createErrorReply(QDBusError::UnknownInterface, u"No such interface."_s));
        return true;
    }
    const QVariantMap all = properties(m_report);
    if (message.member() == u"GetAll"_s) {
        connection.send(message.createReply(QVariant::fromValue(all)));
        return true;
    }
    if (message.member() == u"Get"_s) {
        const QString name = args.value(1).toString();
        if (!all.contains(name)) {
            connection.send(message.createErrorReply(QDBusError::UnknownProperty, u"No such property."_s));
            return true;
        }
        // Get is declared to return a variant ("v"); without the QDBusVariant wrapper the bare
        // value would go out under its own type.
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(all.value(name)))));
        return true;
    }
    // What is left on this interface, such as Set, is answered with an error so that the caller
    // doesn't wait for its timeout.
    connection.send(message.createErrorReply(QDBusError::NotSupported, u"The status is read only."_s));
    return true;
}
