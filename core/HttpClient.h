#pragma once

#include "FocusAPI.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// What came back from one HTTP exchange.
struct HttpResult {
    enum class Kind {
        Reply,            // an HTTP reply with a status code
        TransportFailure, // nothing usable arrived: no network, TLS, a dropped or cut-off connection
        TimedOut,         // no complete reply within the request's timeout
        NoHttpReply,      // something answered, but not with an HTTP status
    };
    Kind kind = Kind::NoHttpReply;
    int status = 0;
    std::optional<QString> retryAfter;
    QByteArray body;
    QString error; // the transport's own description, for TransportFailure
};

// Carries out requests; the result is delivered later on the caller's thread.
class HttpClient {
public:
    virtual ~HttpClient() = default;
    virtual void send(const HttpRequest &request, std::function<void(const HttpResult &)> done) = 0;
};

namespace FocusAPI {

// The outcome of a words-today exchange from whatever came back.
FetchOutcome outcome(const HttpResult &result);

void fetchWordsToday(const FocusServer &server, const QString &token, const QString &day, bool includeMinutes,
                     HttpClient &client, std::function<void(const FetchOutcome &)> done);

// Tells the service to forget a token; whatever comes back is ignored.
void revoke(const FocusServer &server, const QString &token, HttpClient &client);

} // namespace FocusAPI
