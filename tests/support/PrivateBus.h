#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A dbus-daemon of its own for one test, listening in a temporary folder, on
// which any peer may own any name: a stand-in for the system bus. The
// constructor starts it and waits for its address; check isReady() before
// use. The destructor stops it.
class PrivateBus {
public:
    enum class Users { Own, Any };
    // `Any`: peers of every user may connect, for tests of whom a service
    // refuses.
    explicit PrivateBus(Users users = Users::Own);
    ~PrivateBus();
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    bool isReady() const { return !m_address.isEmpty(); }
    QString address() const { return m_address; }
    // The folder holding the bus's socket.
    QString folder() const { return m_dir.path(); }
    QString errorString() const { return m_error; }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QString m_error;
};
