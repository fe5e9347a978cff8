/*
 * Builds HTTP/1.1 replies and writes them to a socket. The factory functions fill in status,
 * headers and body; bytes() turns these into wire form, and both send functions write from its
 * result. Content-Length is worked out in bytes(), so callers must not add it to the headers.
 */
#include "HttpReply.h"

#include <QJsonDocument>
#include <QString>
#include <QTcpSocket>

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 411: return "Length Required";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    // Other codes still go out with their number, which is what clients act on.
    default: return "Status";
    }
}

} // namespace

HttpReply HttpReply::json(const QJsonDocument &document, int status)
{
    return {status, {{"Content-Type", "application/json"}}, document.toJson(QJsonDocument::Compact)};
}

HttpReply HttpReply::text(const QString &message, int status)
{
    return {status, {{"Content-Type", "text/plain; charset=utf-8"}}, message.toUtf8() + '\n'};
}

HttpReply HttpReply::html(const QString &page, int status)
{
    return {status, {{"Content-Type", "text/html; charset=utf-8"}}, page.toUtf8()};
}

HttpReply HttpReply::redirect(const QByteArray &location, const QString &page)
{
    HttpReply reply = html(page, 302);
    reply.headers.append({"Location", location});
    return reply;
}

QByteArray HttpReply::bytes() const
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    for (const auto &[name, value] : headers)
        out += name + ": " + value + "\r\n";
    // Counts bytes, not characters; the client needs it to find the end of the body on a
    // connection that stays open.
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    out += body;
    return out;
}

void HttpReply::send(QTcpSocket *socket) const
{
    // A delayed answer may come after the client has left.
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    socket->write(bytes());
}

void HttpReply::sendCutOff(QTcpSocket *socket) const
{
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    const QByteArray whole = bytes();
    // Rounding up cuts at least one byte from a non-empty body: of 5 bytes 3 are dropped and 2
    // sent, while Content-Length still says 5.
    socket->write(whole.left(whole.size() - (body.size() + 1) / 2));
    socket->disconnectFromHost();
}
