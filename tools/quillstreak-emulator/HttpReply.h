#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

class QJsonDocument;
class QString;
class QTcpSocket;

// One complete HTTP answer, written by hand so any status code and header can
// be served, including the odd ones a test asks the emulator to fake.
struct HttpReply {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    static HttpReply json(const QJsonDocument &document, int status = 200);
    static HttpReply text(const QString &message, int status);
    static HttpReply html(const QString &page, int status = 200);
    static HttpReply redirect(const QByteArray &location, const QString &page);

    // The reply as it goes on the wire.
    QByteArray bytes() const;
    // Writes the reply if the connection is still open; the connection stays
    // usable for the client's next request.
    void send(QTcpSocket *socket) const;
    // Writes the headers and only the first half of the body, then hangs up,
    // as a connection lost mid-reply looks to the client.
    void sendCutOff(QTcpSocket *socket) const;
};
