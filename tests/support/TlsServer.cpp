/*
 * Answers HTTPS requests from preset routes. QTcpServer hands each new connection to
 * incomingConnection(), which wraps it in an encrypted socket; decrypted data then triggers
 * serve(), which notes the path in m_requests, looks it up in m_routes, replies and closes. This
 * runs from the event loop of the server's thread, so a client in the same thread must not block
 * that loop.
 */
#include "TlsServer.h"

#include "TestAuthority.h"

#include <QSslSocket>

TlsServer::TlsServer(const TestAuthority &authority, QObject *parent)
    : QTcpServer(parent)
    , m_certificate(authority.serverCertificate())
    , m_key(authority.serverKey())
{
}

bool TlsServer::listen()
{
    // No port is given, so the system picks a free one; url() has the right port only after this.
    return QTcpServer::listen(QHostAddress::LocalHost);
}

QUrl TlsServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("https://localhost:%1%2").arg(serverPort()).arg(path));
}

void TlsServer::redirect(const QString &path, const QUrl &target)
{
    Route r;
    r.status = 302;
    r.headers = {{"Location", target.toEncoded()}};
    route(path, r);
}

void TlsServer::incomingConnection(qintptr descriptor)
{
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    socket->setLocalCertificate(m_certificate);
    socket->setPrivateKey(m_key);
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    // A client that refuses the certificate just goes away.
    connect(socket, &QSslSocket::errorOccurred, socket, &QSslSocket::abort);
    connect(socket, &QSslSocket::readyRead, this, [this, socket] { serve(socket); });
    socket->startServerEncryption();
}

void TlsServer::serve(QSslSocket *socket)
{
    // Peeking leaves the bytes in the buffer, so a head that arrives in pieces is looked at again
    // as a whole on the next readyRead.
    const QByteArray head = socket->peek(socket->bytesAvailable());
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    socket->read(end + 4);
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    const QString path = QString::fromLatin1(requestLine.value(1));
    m_requests << path;

    Route route;
    if (requestLine.value(0) != "GET")
        route.status = 405;
    else if (m_routes.contains(path))
        route = m_routes.value(path);
    else
        route.status = 404;
    // The length is that of the whole body even when cutAfter shortens it below: with 10 bytes and
    // cutAfter 4, the client is told 10 and gets 4.
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(route.status) + (route.status < 300 ? " OK" : " Not OK")
        + "\r\nConnection: close\r\nContent-Length: " + QByteArray::number(route.body.size()) + "\r\n";
    for (const auto &[name, value] : std::as_const(route.headers))
        reply += name + ": " + value + "\r\n";
    reply += "\r\n";
    reply += route.cutAfter >= 0 ? route.body.left(route.cutAfter) : route.body;
    socket->write(reply);
    // Closes only after the reply still in the buffer has been written.
    socket->disconnectFromHost();
}
