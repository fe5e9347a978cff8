/*
 * Runs one GET and sorts its ending into a single DownloadResult. The constructor sends the
 * request, readAvailable() gathers the body in m_bytes, and done() takes any remaining bytes,
 * picks the result and emits finished(). m_reply is cleared when the transfer ends or is aborted,
 * so a later abort() does nothing.
 */
#include "updates/UpdateDownload.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

UpdateDownload::UpdateDownload(QNetworkAccessManager &manager, const QUrl &url, const Options &options,
                               QObject *parent)
    : QObject(parent)
    , m_limit(options.limit)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("Cache-Control", "no-cache");
    // A feed or an archive that moved to another site is not ours to fetch.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setSslConfiguration(options.tls);
    request.setTransferTimeout(options.timeoutMs);
    m_reply = manager.get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &UpdateDownload::readAvailable);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &UpdateDownload::progress);
    connect(m_reply, &QNetworkReply::finished, this, &UpdateDownload::done);
}

UpdateDownload::~UpdateDownload()
{
    abort();
}

void UpdateDownload::abort()
{
    if (!m_reply)
        return;
    // Aborting makes the reply emit finished(), which would run done() and report a result nobody
    // should get.
    m_reply->disconnect(this);
    m_reply->abort();
    m_reply->deleteLater();
    m_reply = nullptr;
}

void UpdateDownload::readAvailable()
{
    // Bodies are kept only from successful replies.
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() != 200) {
        m_reply->skip(m_reply->bytesAvailable());
        return;
    }
    // One byte beyond the limit is allowed in, so that an overrun shows. With a limit of 2000 and
    // 1900 bytes held, at most 101 are read, and holding 2001 means too large.
    m_bytes += m_reply->read(m_limit + 1 - m_bytes.size());
    if (m_bytes.size() > m_limit) {
        // Set before the abort, since that leads to done(), which reads the flag.
        m_tooLarge = true;
        m_reply->abort();
    }
}

void UpdateDownload::done()
{
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    reply->deleteLater();
    if (reply->isReadable() && reply->bytesAvailable() > 0 && !m_tooLarge) {
        // readAvailable() works on m_reply, so the pointer is put back for this last read. The
        // read can still set m_tooLarge, so the result is picked after it.
        m_reply = reply;
        readAvailable();
        m_reply = nullptr;
    }

    using E = QNetworkReply::NetworkError;
    const E error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    DownloadResult result;
    // Tested first: our own abort leaves a cancel error beside a 200 status, which would otherwise
    // count as CutShort.
    if (m_tooLarge) {
        result = Download::TooLarge{};
    } else if (error == E::InsecureRedirectError || error == E::TooManyRedirectsError) {
        result = Download::Redirected{};
    } else if (status.isValid() && status.toInt() != 200) {
        // Comes before the error tests because a 404 also sets an error, and the code says more.
        result = Download::Status{status.toInt()};
    } else if (error == E::NoError && status.isValid()) {
        result = Download::Body{m_bytes};
    } else if (status.isValid()) {
        // The reply had begun: its body was cut off on the way.
        result = Download::CutShort{m_bytes.size()};
    } else if (error == E::OperationCanceledError) {
        // Only the transfer timeout cancels a reply we didn't abort.
        result = Download::Unreachable{QStringLiteral("no answer in time")};
    } else {
        result = Download::Unreachable{reply->errorString()};
    }
    m_bytes.clear();
    Q_EMIT finished(result);
}
