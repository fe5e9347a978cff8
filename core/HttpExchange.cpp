/*
 * Connects request building, the HTTP client and reply parsing. Failures of the exchange itself
 * become a Failed outcome with a message, and only a real HTTP reply goes on to parse().
 */
#include "HttpClient.h"

namespace FocusAPI {

FetchOutcome outcome(const HttpResult &result)
{
    switch (result.kind) {
    case HttpResult::Kind::TransportFailure:
        return Fetch::Failed{result.error};
    case HttpResult::Kind::TimedOut:
        return Fetch::Failed{QString::fromLatin1(timeoutMessage)};
    case HttpResult::Kind::NoHttpReply:
        return Fetch::Failed{QString::fromLatin1(noReplyMessage)};
    case HttpResult::Kind::Reply:
        break;
    }
    return parse(result.status, result.retryAfter, result.body);
}

void fetchWordsToday(const FocusServer &server, const QString &token, const QString &day, bool includeMinutes,
                     HttpClient &client, std::function<void(const FetchOutcome &)> done)
{
    // The callback owns `done` because the result arrives after this function has returned, when a
    // reference to the parameter would dangle.
    client.send(wordsTodayRequest(server, token, day, includeMinutes),
                [done = std::move(done)](const HttpResult &result) { done(outcome(result)); });
}

void revoke(const FocusServer &server, const QString &token, HttpClient &client)
{
    client.send(revokeRequest(server, token), [](const HttpResult &) {});
}

} // namespace FocusAPI
