#include "service/NetworkHttpClient.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

NetworkHttpClient::NetworkHttpClient(QObject *parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
{
    m_manager->setCache(nullptr);
}

void NetworkHttpClient::send(const HttpRequest &request, std::function<void(const HttpResult &)> done)
{
    QNetworkRequest r(request.url);
    for (const auto &[name, value] : request.headers)
        r.setRawHeader(name, value);
    if (request.ignoreCache) {
        r.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        r.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        // Nor from a cache between us and the service.
        r.setRawHeader("Cache-Control", "no-cache");
    }
    r.setTransferTimeout(request.timeoutMs);

    QNetworkReply *reply = m_manager->sendCustomRequest(r, request.method);
    connect(reply, &QNetworkReply::finished, this, [reply, done = std::move(done)] {
        reply->deleteLater();
        HttpResult result;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // An HTTP error status is still a reply: QNetworkReply reports it as
        // an error too, so the status decides first.
        if (status.isValid()) {
            result.kind = HttpResult::Kind::Reply;
            result.status = status.toInt();
            if (reply->hasRawHeader("Retry-After"))
                result.retryAfter = QString::fromLatin1(reply->rawHeader("Retry-After"));
            result.body = reply->readAll();
        } else if (reply->error() != QNetworkReply::NoError) {
            result.kind = HttpResult::Kind::TransportFailure;
            result.error = reply->errorString();
        } else {
            result.kind = HttpResult::Kind::NoHttpReply;
        }
        done(result);
    });
}
