#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>

#include <utility>

class QSslSocket;
class TestAuthority;

// A small HTTPS server on 127.0.0.1 that answers each path as told, strictly:
// unknown paths get 404, and a route may announce a body and cut it off.
class TlsServer final : public QTcpServer {
    Q_OBJECT
public:
    struct Route {
        int status = 200;
        QByteArray body;
        QList<std::pair<QByteArray, QByteArray>> headers;
        // Sends this many bytes of the body, then closes, while the head
        // announces all of it; -1 sends everything.
        qint64 cutAfter = -1;
    };

    explicit TlsServer(const TestAuthority &authority, QObject *parent = nullptr);

    bool listen();
    // "https://localhost:<port><path>"
    QUrl url(const QString &path) const;
    void route(const QString &path, const Route &route) { m_routes[path] = route; }
    // A redirect from `path` to `target`.
    void redirect(const QString &path, const QUrl &target);
    // The paths asked for, in order.
    QStringList requests() const { return m_requests; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void serve(QSslSocket *socket);

    QSslCertificate m_certificate;
    QSslKey m_key;
    QHash<QString, Route> m_routes;
    QStringList m_requests;
};
