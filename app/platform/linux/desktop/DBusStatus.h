#pragma once

#include "platform/StatusPublisher.h"

#include <QDBusConnection>
#include <QDBusVirtualObject>

// The status on the session bus, for bars and scripts: the object
// /com/quillstreak/Inkfence of com.quillstreak.Inkfence1, whose properties
// (Blocking, Title, Words, Goal, Minutes, MinutesGoal, SprintEnds, Stage)
// are read with org.freedesktop.DBus.Properties and told of with its
// PropertiesChanged. Only callers of our own user are answered.
class DBusStatus final : public QDBusVirtualObject, public StatusPublisher {
    Q_OBJECT
public:
    static constexpr char serviceName[] = "com.quillstreak.Inkfence1";
    static constexpr char objectPath[] = "/com/quillstreak/Inkfence";
    static constexpr char interfaceName[] = "com.quillstreak.Inkfence1";

    explicit DBusStatus(QDBusConnection bus, QObject *parent = nullptr);
    ~DBusStatus() override;

    // Exports the object and takes the name; false when either fails.
    bool isRegistered() const { return m_registered; }

    void publish(const StatusReport &report) override;

    // The properties as D-Bus gives them.
    static QVariantMap properties(const StatusReport &report);

    QString introspect(const QString &path) const override;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

private:
    QDBusConnection m_bus;
    bool m_registered = false;
    StatusReport m_report;
};
