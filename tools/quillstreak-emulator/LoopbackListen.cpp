/*
 * Opens TCP servers on loopback addresses and binds them to an HTTP server. Port 0 lets the system
 * choose, and localhost() then tries to get the same number on both address families. Each server
 * belongs to its unique_ptr until it is bound, so one that goes unused is closed.
 */
#include "LoopbackListen.h"

#include <QAbstractHttpServer>
#include <QTcpServer>

#include <memory>

using namespace Qt::StringLiterals;

namespace LoopbackListen {

namespace {

// The server may come back not listening; callers check isListening() and take the reason from it.
std::unique_ptr<QTcpServer> open(const QHostAddress &address, quint16 port)
{
    auto server = std::make_unique<QTcpServer>();
    server->listen(address, port);
    return server;
}

} // namespace

quint16 ipv4(QAbstractHttpServer &server, quint16 port, QString *error)
{
    auto v4 = open(QHostAddress::LocalHost, port);
    if (!v4->isListening()) {
        *error = u"Cannot listen on 127.0.0.1:%1: %2"_s.arg(port).arg(v4->errorString());
        return 0;
    }
    const quint16 taken = v4->serverPort();
    // bind() makes the HTTP server the parent, so the pointer gives up ownership.
    server.bind(v4.release());
    return taken;
}

quint16 localhost(QAbstractHttpServer &server, quint16 port, QString *error)
{
    // A free port on one family may be busy on the other; then try another,
    // rather than leave ::1 to whatever else holds that port.
    constexpr int attempts = 20;
    for (int i = 0; i < attempts; ++i) {
        auto v4 = open(QHostAddress::LocalHost, port);
        if (!v4->isListening()) {
            *error = u"Cannot listen on 127.0.0.1:%1: %2"_s.arg(port).arg(v4->errorString());
            return 0;
        }
        const quint16 taken = v4->serverPort();
        auto v6 = open(QHostAddress::LocalHostIPv6, taken);
        // Another round helps only if the system chose the port and ::1 has it in use. A machine
        // without IPv6 fails with another error and goes on with IPv4 alone.
        const bool retry = !v6->isListening() && port == 0 && i + 1 < attempts
            && v6->serverError() == QAbstractSocket::AddressInUseError;
        if (retry)
            continue;
        server.bind(v4.release());
        if (v6->isListening())
            server.bind(v6.release());
        return taken;
    }
    return 0;
}

} // namespace LoopbackListen
