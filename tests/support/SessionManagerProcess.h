#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QTemporaryDir>

#include <sys/types.h>

// A running mini-session-manager (MiniSessionManager.cpp) for tests. It is
// started without Qt's event loop, because it must be listening before the
// QApplication under test is built and registers with it. Check isReady().
class SessionManagerProcess {
public:
    SessionManagerProcess();
    ~SessionManagerProcess();
    SessionManagerProcess(const SessionManagerProcess &) = delete;
    SessionManagerProcess &operator=(const SessionManagerProcess &) = delete;

    bool isReady() const { return m_ready; }
    QString errorString() const { return m_error; }

    // For the client's environment: SESSION_MANAGER and ICEAUTHORITY.
    QByteArray address() const { return m_address; }
    QByteArray iceAuthority() const;

    // One line of the helper's input, e.g. "SaveYourself Both Checkpoint".
    bool send(const QByteArray &command);
    // Runs the caller's event loop until the client's message `event` (a
    // whole line, or its first word) arrives after everything seen so far;
    // false when it does not come within a generous bound or the helper ends.
    bool waitFor(const QByteArray &event);
    // Every line the helper printed so far.
    QByteArrayList seen() const { return m_seen; }

private:
    bool readLines(int timeoutMs);

    QTemporaryDir m_dir;
    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
    QByteArray m_pending;
    QByteArrayList m_seen;
    qsizetype m_consumed = 0;
    QByteArray m_address;
    bool m_ready = false;
    QString m_error;
};
