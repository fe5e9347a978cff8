#pragma once

#include "HttpClient.h"

#include <QObject>

class QNetworkAccessManager;

// HTTP over QNetworkAccessManager: never from a cache, TLS verified, and the
// request's own timeout.
class NetworkHttpClient final : public QObject, public HttpClient {
    Q_OBJECT
public:
    explicit NetworkHttpClient(QObject *parent = nullptr);
    void send(const HttpRequest &request, std::function<void(const HttpResult &)> done) override;

private:
    QNetworkAccessManager *m_manager;
};
