#pragma once

#include <QAbstractHttpServer>

#include <functional>

// QtHttpServer's parser and connection handling with every request handed to
// one function along with its socket, so a handler can answer late, answer
// with any status, or hang up without answering.
class RequestServer final : public QAbstractHttpServer {
    Q_OBJECT

public:
    using Handler = std::function<void(const QHttpServerRequest &, QTcpSocket *)>;

    explicit RequestServer(Handler handler, QObject *parent = nullptr);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    Handler m_handler;
};
