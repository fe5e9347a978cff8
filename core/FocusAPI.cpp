/*
 * Builds the service's requests and page addresses and turns its replies into values, without
 * sending anything itself. Sign-in goes out through signInURL() and comes back through
 * tokenFromCallback(), and the accepted token then travels in the bearer header of the words and
 * revoke requests. A reply enters at parse(), which picks the outcome by status and reads the body
 * only for 200.
 */
#include "FocusAPI.h"

#include "JsonRead.h"
#include "ServiceConfig.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrlQuery>

#include <algorithm>

QByteArray HttpRequest::header(const QByteArray &name) const
{
    // HTTP header names ignore case, so "authorization" finds "Authorization". The first match
    // wins, and a missing header looks the same as one with an empty value.
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

namespace FocusAPI {

namespace {

QString encodedItem(const QString &name, const QString &value)
{
    // Only the value is encoded, so names must already be fit for a query. A device called "A&B"
    // becomes A%26B and cannot start a second item.
    return name + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QUrl withQuery(const QUrl &base, const QStringList &items)
{
    QUrl url = base;
    // The items arrive already encoded, hence the strict mode. Any query the base address had is
    // replaced.
    url.setQuery(items.join(QLatin1Char('&')), QUrl::StrictMode);
    return url;
}

HttpRequest bearerRequest(QByteArray method, const QUrl &url, const QString &token)
{
    HttpRequest request;
    request.method = std::move(method);
    request.url = url;
    request.headers.append({QByteArrayLiteral("Authorization"), "Bearer " + token.toUtf8()});
    return request;
}

} // namespace

QUrl signInURL(const FocusServer &server, const QString &deviceName)
{
    return withQuery(appendingPath(server.studio, QStringLiteral("focus-auth")),
                     {encodedItem(QStringLiteral("device"), deviceName)});
}

bool isTokenShape(const QString &text)
{
    const QString prefix = QString::fromLatin1(ServiceConfig::tokenPrefix);
    if (!text.startsWith(prefix) || text.size() != prefix.size() + 43)
        return false;
    // The ranges are spelled out because QChar's own letter and digit tests also accept characters
    // outside ASCII. The prefix check above guarantees that the starting iterator lies within the
    // text.
    return std::all_of(text.begin() + prefix.size(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'-'
            || u == u'_';
    });
}

std::optional<QString> tokenFromCallback(const QUrl &url, const FocusServer &server)
{
    // The scheme differs between production and the emulator, so a callback meant for one is
    // refused by the other.
    if (url.scheme().isEmpty() || url.scheme().toLower() != server.callbackScheme())
        return std::nullopt;
    if (url.host().isEmpty() || url.host().toLower() != QLatin1String("auth"))
        return std::nullopt;
    if (!url.hasQuery())
        return std::nullopt;
    // Split by hand: the first item named exactly "token" counts, and an item
    // without "=" has no value.
    const QStringList items = url.query(QUrl::FullyEncoded).split(QLatin1Char('&'));
    for (const QString &item : items) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        // Decoding comes after the split, so an encoded "&" or "=" inside a value is not taken for
        // a separator. Without "=" the whole item is the name.
        const QString name = QUrl::fromPercentEncoding(item.left(eq < 0 ? item.size() : eq).toUtf8());
        if (name != QLatin1String("token"))
            continue;
        // The first token item decides: if it is malformed the callback is refused, even when a
        // good one follows.
        if (eq < 0)
            return std::nullopt;
        const QString value = QUrl::fromPercentEncoding(item.mid(eq + 1).toUtf8());
        if (value.isEmpty() || !isTokenShape(value))
            return std::nullopt;
        return value;
    }
    return std::nullopt;
}

HttpRequest wordsTodayRequest(const FocusServer &server, const QString &token, const QString &day,
                              bool includeMinutes)
{
    QStringList items{encodedItem(QStringLiteral("day"), day)};
    if (includeMinutes)
        items << encodedItem(QStringLiteral("minutes"), QStringLiteral("1"));
    return bearerRequest("GET", withQuery(appendingPath(server.functionsBase, QStringLiteral("focusWordsToday")), items),
                         token);
}

HttpRequest revokeRequest(const FocusServer &server, const QString &token)
{
    return bearerRequest("POST", appendingPath(server.functionsBase, QStringLiteral("focusRevokeToken")), token);
}

double retryDelay(const std::optional<QString> &retryAfter)
{
    constexpr double fallback = 15;
    if (!retryAfter)
        return fallback;
    QString text = *retryAfter;
    const auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (!text.isEmpty() && isBlank(text.front()))
        text.remove(0, 1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    // Plain decimal seconds only: an HTTP date, "inf" or "nan" is not a delay.
    static const QRegularExpression decimal(
        QRegularExpression::anchoredPattern(QStringLiteral("[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)")));
    if (!decimal.match(text).hasMatch())
        return fallback;
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    // A run of digits too large for a double passes the pattern but fails to convert, and gets the
    // fallback too.
    if (!ok)
        return fallback;
    // Zero and negative delays are raised so that a caller waits at least a second: "0" and "-5"
    // give 1, "2.5" stays 2.5, and "soon" has already given 15.
    return std::max(seconds, 1.0);
}

namespace {

FetchOutcome decodeWords(const QByteArray &body)
{
    const Fetch::Failed unreadable{QString::fromLatin1(unreadableMessage)};
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return unreadable;
    const QJsonObject o = doc.object();
    const auto day = JsonRead::string(o.value(QStringLiteral("day")));
    const auto words = JsonRead::integer(o.value(QStringLiteral("words")));
    if (!day || !words)
        return unreadable;
    // Returns false only for a value that is present with the wrong type, which makes the whole
    // reply unreadable. A missing or null key leaves `out` unset and is accepted.
    const auto optionalInteger = [&o](const char *key, std::optional<Count> &out) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return true;
        out = JsonRead::integer(v);
        return out.has_value();
    };
    std::optional<Count> netWords;
    std::optional<Count> minutes;
    if (!optionalInteger("netWords", netWords) || !optionalInteger("minutes", minutes))
        return unreadable;
    WordsToday today;
    today.day = *day;
    today.words = std::max<Count>(*words, 0);
    // Net words may be negative and are not clamped. The fallback is the raw count: a reply with
    // words -20 and no netWords gives words 0 and netWords -20.
    today.netWords = netWords.value_or(*words);
    if (minutes)
        today.minutes = std::max<Count>(*minutes, 0);
    return Fetch::Words{today};
}

} // namespace

FetchOutcome parse(int status, const std::optional<QString> &retryAfter, const QByteArray &body)
{
    switch (status) {
    case 200:
        return decodeWords(body);
    case 400:
        return Fetch::BadDay{};
    case 401:
        return Fetch::SignedOut{};
    case 429:
        return Fetch::TooSoon{retryDelay(retryAfter)};
    default:
        return Fetch::Failed{QStringLiteral("Quillstreak answered %1.").arg(status)};
    }
}

QUrl blockedPage(const FocusServer &server)
{
    return appendingPath(server.studio, QStringLiteral("blocked.html"));
}

QString blockedPagePrefix(const QUrl &page, Count words, Count goal, const QString &unit,
                          const std::optional<SecondGoal> &also)
{
    const auto number = [](Count n) { return QString::number(std::max<Count>(n, 0)); };
    // The first pair is named words and goal whatever the unit. Ten of thirty minutes becomes
    // words=10&goal=30&unit=minutes, and a missing unit item stands for words.
    QStringList items{QStringLiteral("words=") + number(words), QStringLiteral("goal=") + number(goal)};
    if (unit == QLatin1String("minutes"))
        items << QStringLiteral("unit=minutes");
    if (also) {
        items << (also->unit == QLatin1String("minutes") ? QStringLiteral("also=minutes") : QStringLiteral("also=words"));
        items << QStringLiteral("alsoDone=") + number(also->done);
        items << QStringLiteral("alsoGoal=") + number(also->target);
    }
    // The text ends with an open item so that a site can be appended directly. It is a string and
    // not a QUrl for that reason.
    return withQuery(page, items).toString(QUrl::FullyEncoded) + QStringLiteral("&site=");
}

QString blockedPagePrefix(const QUrl &page, Count minutesLeft)
{
    // Zero or less is written as 1, so the page is never told that no minutes are left.
    const QStringList items{QStringLiteral("minutes=") + QString::number(std::max<Count>(minutesLeft, 1))};
    return withQuery(page, items).toString(QUrl::FullyEncoded) + QStringLiteral("&site=");
}

} // namespace FocusAPI
