#include "service/NetworkHttpClient.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

// Errors of the connection itself rather than ones QNetworkReply derives
// from an HTTP status: with these, even a reply whose status line had
// arrived is incomplete.
bool brokeOff(QNetworkReply::NetworkError error)
{
    using E = QNetworkReply::NetworkError;
    return (error > E::NoError && error <= E::UnknownNetworkError)
        || (error >= E::ProxyConnectionRefusedError && error <= E::UnknownProxyError
            && error != E::ProxyAuthenticationRequiredError)
        || error == E::ProtocolFailure;
}

HttpResult resultOf(QNetworkReply *reply)
{
    HttpResult result;
    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (error == QNetworkReply::OperationCanceledError) {
        // The transfer timeout is the only thing that cancels our requests.
        result.kind = HttpResult::Kind::TimedOut;
    } else if (brokeOff(error)) {
        // A reply cut off mid-body still has its status; it is not a reply.
        result.kind = HttpResult::Kind::TransportFailure;
        result.error = reply->errorString();
    } else if (status.isValid()) {
        result.kind = HttpResult::Kind::Reply;
        result.status = status.toInt();
        if (reply->hasRawHeader("Retry-After"))
            result.retryAfter = QString::fromLatin1(reply->rawHeader("Retry-After"));
        result.body = reply->readAll();
    } else {
        result.kind = HttpResult::Kind::NoHttpReply;
    }
    return result;
}

} // namespace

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
    // A redirect would carry the bearer token to wherever it points; a 3xx
    // is answered like any other unexpected status instead.
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    r.setTransferTimeout(request.timeoutMs);

    QNetworkReply *reply = nullptr;
    if (request.method == "POST") {
        // Front ends answer a POST without a length with 411, so an empty
        // body is sent with its length of 0.
        r.setHeader(QNetworkRequest::ContentLengthHeader, 0);
        reply = m_manager->sendCustomRequest(r, request.method, QByteArray());
    } else {
        reply = m_manager->sendCustomRequest(r, request.method);
    }
    connect(reply, &QNetworkReply::finished, this, [reply, done = std::move(done)] {
        reply->deleteLater();
        done(resultOf(reply));
    });
}
