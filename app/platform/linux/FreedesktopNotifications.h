#pragma once

#include "platform/Notifications.h"

#include <QDBusConnection>
#include <QObject>

// Notices through the desktop's notification server
// (org.freedesktop.Notifications on the session bus). A notice replaces the
// one shown last; the server's id of a notice arrives later, so a notice
// replaced or closed before then is closed once its id is known. Without a
// server nothing shows, and nothing waits.
class FreedesktopNotifications final : public QObject, public Notifications {
    Q_OBJECT
public:
    static constexpr auto service = "org.freedesktop.Notifications";
    static constexpr auto path = "/org/freedesktop/Notifications";

    explicit FreedesktopNotifications(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    void show(const QString &title, const QString &body, Urgency urgency, int timeoutMs) override;
    void close() override;

private:
    void closeId(uint id);

    QDBusConnection m_bus;
    uint m_shown = 0; // the server's id of the latest notice, once known
    int m_latest = 0; // number of the latest show()
    bool m_closed = false; // the latest notice was closed before its id came
};
