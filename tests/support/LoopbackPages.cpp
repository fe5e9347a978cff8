/*
 * Answers HTTP requests on a localhost port with a small HTML page and keeps a record of them.
 * Bytes arriving on a connection lead to serve(), which waits for the complete head, stores the
 * request, emits requested() and then replies and closes. The system picks the port in listen(),
 * so url() is of use only after that.
 */
#include "LoopbackPages.h"

#include <QTcpSocket>

using namespace Qt::StringLiterals;

LoopbackPages::LoopbackPages(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        }
    });
}

bool LoopbackPages::listen()
{
    // Started before listening, so the first request already has a running clock to be timed on.
    m_clock.start();
    return m_server.listen(QHostAddress::LocalHost);
}

QString LoopbackPages::url(const QString &host, const QString &path) const
{
    return u"http://%1:%2%3"_s.arg(host).arg(port()).arg(path);
}

void LoopbackPages::serve(QTcpSocket *socket)
{
    // The whole head, or wait for more (a request line may be very long).
    const QByteArray head = socket->peek(socket->bytesAvailable());
    // The head was only peeked at, so an incomplete one stays buffered and the next readyRead sees
    // it again from its start.
    if (!head.contains("\r\n\r\n")) {
        if (head.size() > 4 * 1024 * 1024)
            socket->abort();
        return;
    }
    socket->readAll();
    const QList<QByteArray> lines = head.left(head.indexOf("\r\n\r\n")).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    Request request;
    request.atNs = m_clock.nsecsElapsed();
    request.target = QString::fromLatin1(requestLine.value(1));
    for (const QByteArray &line : lines) {
        if (line.toLower().startsWith("host:")) {
            const QByteArray host = line.mid(5).trimmed();
            const qsizetype colon = host.lastIndexOf(':');
            // "held.test:8080" has its last colon at 9 and becomes "held.test"; a host without a
            // port is kept whole.
            request.host = QString::fromLatin1(colon > 0 ? host.left(colon) : host);
        }
    }
    m_requests << request;
    Q_EMIT requested(request);
    if (request.host.startsWith(u"held."_s))
        return;
    const QString title = u"page "_s + request.host + request.target.left(200);
    const QByteArray body = "<!DOCTYPE html><html><head><title>" + title.toHtmlEscaped().toUtf8()
        + "</title></head><body>page</body></html>";
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\nContent-Length: "
                  + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    socket->disconnectFromHost();
}
