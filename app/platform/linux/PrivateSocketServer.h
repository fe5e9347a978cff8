#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;
class QTimer;

// A listening socket that only the same user may reach, and that stays up
// whatever its callers do: connections are capped well below the process's
// file descriptors, one that has not been kept `firstWordMs` after it came
// is closed, and a server that stopped listening (Qt closes it when an
// accept fails for want of descriptors) or whose socket file was removed
// listens again.
class PrivateSocketServer final : public QObject {
    Q_OBJECT
public:
    struct Options {
        int maxConnections = 64;
        int firstWordMs = 5000;
        int relistenMs = 5000;
    };

    explicit PrivateSocketServer(Options options, QObject *parent = nullptr);
    explicit PrivateSocketServer(QObject *parent = nullptr)
        : PrivateSocketServer(Options{}, parent)
    {
    }
    ~PrivateSocketServer() override;

    // Listens at `path`, replacing a socket left there by a crash; false when
    // it can't (it tries again later all the same).
    bool listen(const QString &path);
    bool isListening() const;
    // Connections open now.
    int connections() const { return m_open; }

    // The connection said what it came for: it is not closed for silence.
    static void keep(QLocalSocket *socket);

Q_SIGNALS:
    // A connection of the same user; `peerPid` the process at its other
    // end. Whoever takes it owns it from here.
    void connected(QLocalSocket *socket, qint64 peerPid);

private:
    void accept();
    void relisten();

    Options m_options;
    QString m_path;
    QLocalServer *m_server = nullptr;
    QTimer *m_watch = nullptr;
    int m_open = 0;
};
