#pragma once

#include <QDBusConnection>
#include <QObject>

class QDBusMessage;
class QDBusServiceWatcher;

// Whether a StatusNotifierItem host runs: the watcher
// (org.kde.StatusNotifierWatcher) is on the session bus and says a host has
// registered with it, which is what Qt asks before it makes a D-Bus tray
// icon. Follows the watcher's arrival and its StatusNotifierHostRegistered
// signal; asks asynchronously, so nothing waits on a slow bus.
class StatusNotifierWatch final : public QObject {
    Q_OBJECT
public:
    static constexpr auto watcherService = "org.kde.StatusNotifierWatcher";

    explicit StatusNotifierWatch(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    bool hostExists() const { return m_host; }

Q_SIGNALS:
    void hostAppeared();

private Q_SLOTS:
    void onHostRegistered(const QDBusMessage &message);

private:
    void ask();
    void found();

    QDBusConnection m_bus;
    QDBusServiceWatcher *m_watcher = nullptr;
    bool m_host = false;
};
