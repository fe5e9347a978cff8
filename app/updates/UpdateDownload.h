#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <variant>

class QNetworkAccessManager;
class QNetworkReply;

// How one download ended.
namespace Download {
struct Body {
    QByteArray bytes;
};
// Nothing usable came: no connection, TLS refused, timed out.
struct Unreachable {
    QString reason; // the transport's own words
};
struct Status {
    int code = 0;
};
// A redirect to another scheme, host or port, which is never followed.
struct Redirected {};
// The connection ended before the announced body had arrived.
struct CutShort {
    qint64 received = 0;
};
// More arrived than the caller allows.
struct TooLarge {};
} // namespace Download
using DownloadResult =
    std::variant<Download::Body, Download::Unreachable, Download::Status, Download::Redirected, Download::CutShort,
                 Download::TooLarge>;

// One GET over HTTPS for the update service: never from a cache, the
// certificate checked against `tls`'s authorities (the system's unless a
// test says otherwise), redirects followed only within the same origin, and
// stopped as soon as more than `limit` bytes arrive.
class UpdateDownload final : public QObject {
    Q_OBJECT
public:
    struct Options {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        int timeoutMs = 30000; // without a byte for this long, the transfer ends
        qint64 limit = 0;
    };

    UpdateDownload(QNetworkAccessManager &manager, const QUrl &url, const Options &options, QObject *parent = nullptr);
    ~UpdateDownload() override;

    // Stops it; finished() is not emitted.
    void abort();

Q_SIGNALS:
    void progress(qint64 received, qint64 total);
    void finished(const DownloadResult &result);

private:
    void readAvailable();
    void done();

    QPointer<QNetworkReply> m_reply;
    QByteArray m_bytes;
    qint64 m_limit;
    bool m_tooLarge = false;
};
