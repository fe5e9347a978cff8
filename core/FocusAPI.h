#pragma once

#include "DailyGoal.h"
#include "FocusServer.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <utility>
#include <variant>

// An HTTP request as the service protocol describes it; the application's
// HTTP client carries it out.
struct HttpRequest {
    QByteArray method;
    QUrl url;
    QList<std::pair<QByteArray, QByteArray>> headers;
    bool ignoreCache = true;
    int timeoutMs = 15000;

    QByteArray header(const QByteArray &name) const;
    bool operator==(const HttpRequest &) const = default;
};

// The day's counts as the service reported them.
struct WordsToday {
    QString day;
    Count words = 0;
    Count netWords = 0;
    std::optional<Count> minutes;
    bool operator==(const WordsToday &) const = default;
};

// The classified result of one words-today exchange.
namespace Fetch {
struct Words {
    WordsToday today;
    bool operator==(const Words &) const = default;
};
struct TooSoon {
    double retryAfter = 15;
    bool operator==(const TooSoon &) const = default;
};
struct Failed {
    QString message;
    bool operator==(const Failed &) const = default;
};
struct SignedOut {
    bool operator==(const SignedOut &) const = default;
};
struct BadDay {
    bool operator==(const BadDay &) const = default;
};
} // namespace Fetch
using FetchOutcome = std::variant<Fetch::Words, Fetch::TooSoon, Fetch::Failed, Fetch::SignedOut, Fetch::BadDay>;

// The second half of a two-part goal, for the blocked page.
struct SecondGoal {
    QString unit;
    Count done = 0;
    Count target = 0;
};

namespace FocusAPI {

inline constexpr char noReplyMessage[] = "No reply from Quillstreak.";
inline constexpr char unreadableMessage[] = "Quillstreak sent a reply Inkfence couldn't read.";
inline constexpr char timeoutMessage[] = "Quillstreak didn't answer in time.";

QUrl signInURL(const FocusServer &server, const QString &deviceName);
bool isTokenShape(const QString &text);
std::optional<QString> tokenFromCallback(const QUrl &url, const FocusServer &server);

HttpRequest wordsTodayRequest(const FocusServer &server, const QString &token, const QString &day,
                              bool includeMinutes);
HttpRequest revokeRequest(const FocusServer &server, const QString &token);
FetchOutcome parse(int status, const std::optional<QString> &retryAfter, const QByteArray &body);

// The delay of a 429 reply, in seconds (at least 1).
double retryDelay(const std::optional<QString> &retryAfter);

QUrl blockedPage(const FocusServer &server);
QString blockedPagePrefix(const QUrl &page, Count words, Count goal, const QString &unit,
                          const std::optional<SecondGoal> &also = std::nullopt);
QString blockedPagePrefix(const QUrl &page, Count minutesLeft);

} // namespace FocusAPI
