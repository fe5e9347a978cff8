#pragma once

#include <QDBusConnection>
#include <QObject>

class BusNameOwner;
class QDBusMessage;

// GNOME Shell on Wayland tells no client which window is active, but its
// org.gnome.Shell.Introspect interface sends RunningApplicationsChanged to
// every client at each change of focus. That is taken as "some window came
// to the front"; only the shell's own signal counts.
class GnomeShellFocus final : public QObject {
    Q_OBJECT
public:
    explicit GnomeShellFocus(const QDBusConnection &bus, QObject *parent = nullptr);

    bool isSubscribed() const { return m_subscribed; }

Q_SIGNALS:
    void focusChanged();

private Q_SLOTS:
    void runningApplicationsChanged(const QDBusMessage &message);

private:
    BusNameOwner *m_shell = nullptr;
    bool m_subscribed = false;
};
