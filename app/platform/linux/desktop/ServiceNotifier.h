#pragma once

#include <QByteArray>
#include <QObject>

class QTimer;

// Tells the systemd service manager that started this process (NOTIFY_SOCKET)
// that Inkfence is ready, and keeps its watchdog fed from the event loop:
// a stopped or hung event loop stops feeding it, and the manager ends and
// restarts the process. Does nothing where no manager listens.
class ServiceNotifier : public QObject {
    Q_OBJECT
public:
    explicit ServiceNotifier(QObject *parent = nullptr);

    // READY=1, and the watchdog fed from now on at half its interval.
    void ready();

private:
    bool send(const QByteArray &state) const;

    QByteArray m_socket;
    QTimer *m_watchdog = nullptr;
};
