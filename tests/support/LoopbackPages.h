#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

// A tiny HTTP server on 127.0.0.1 for browser tests: every GET gets a small
// page titled "page <host><path>", and every request is kept, with when it
// came. A host whose name starts with "held." never gets its page: its
// requests wait, unanswered, until the server goes.
class LoopbackPages : public QObject {
    Q_OBJECT
public:
    struct Request {
        QString host; // without the port
        QString target; // path and query as sent
        qint64 atNs = 0; // on clock()
    };

    explicit LoopbackPages(QObject *parent = nullptr);
    bool listen();
    quint16 port() const { return m_server.serverPort(); }
    // "http://<host>:<port><path>"
    QString url(const QString &host, const QString &path = QStringLiteral("/")) const;
    const QList<Request> &requests() const { return m_requests; }
    // Started with the server; the requests' times are read from it.
    const QElapsedTimer &clock() const { return m_clock; }

Q_SIGNALS:
    void requested(const LoopbackPages::Request &request);

private:
    void serve(QTcpSocket *socket);

    QTcpServer m_server;
    QElapsedTimer m_clock;
    QList<Request> m_requests;
};
