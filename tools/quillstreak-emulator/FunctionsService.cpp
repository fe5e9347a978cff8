/*
 * Routes requests by path, either to the admin calls that steer the emulator or to the functions
 * it plays. Admin calls read or change the shared EmulatorState and are answered at once. Other
 * requests are logged, then get the pending fault if there is one, or else the normal answer from
 * function(). Admin calls therefore neither use up a fault nor appear in the request log.
 */
#include "FunctionsService.h"

#include "EmulatorState.h"
#include "HttpReply.h"
#include "RequestBodies.h"

#include <QHttpServerRequest>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpSocket>
#include <QStringList>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

using Method = QHttpServerRequest::Method;

QByteArray methodName(Method method)
{
    switch (method) {
    case Method::Get: return "GET";
    case Method::Put: return "PUT";
    case Method::Delete: return "DELETE";
    case Method::Post: return "POST";
    case Method::Head: return "HEAD";
    case Method::Options: return "OPTIONS";
    case Method::Patch: return "PATCH";
    case Method::Connect: return "CONNECT";
    case Method::Trace: return "TRACE";
    default: return "UNKNOWN";
    }
}

// Returns the first match, whatever the case of its name. No value means the header is absent,
// which differs from a header that is present but empty.
std::optional<QByteArray> header(const QHttpServerRequest &request, const QByteArray &name)
{
    for (const auto &[key, value] : request.headers()) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

// Returns an empty string if the header is missing, has another scheme or carries no token. The
// scheme may be in any case, so "BEARER abc" gives "abc". An empty result is never a known token,
// as issued tokens are not empty.
QString bearerToken(const QHttpServerRequest &request)
{
    const QByteArray value = header(request, "authorization").value_or(QByteArray()).trimmed();
    const QByteArray scheme = "bearer ";
    if (value.size() <= scheme.size() || value.left(scheme.size()).toLower() != scheme)
        return {};
    return QString::fromUtf8(value.mid(scheme.size()).trimmed());
}

// Checks the form and not the calendar, so 20250230 passes. The explicit range admits ASCII digits
// only, where QChar::isDigit() would take those of other scripts too.
bool isDayKey(const QString &day)
{
    return day.size() == 8 && std::all_of(day.begin(), day.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
}

QJsonObject logEntry(const QHttpServerRequest &request)
{
    // Names are lower-cased so that tests can look them up by one spelling, and repeated headers
    // are joined: "Accept: a" and "accept: b" are logged as "a, b".
    QJsonObject headers;
    for (const auto &[key, value] : request.headers()) {
        const QString name = QString::fromLatin1(key).toLower();
        const QString text = QString::fromUtf8(value);
        const QString earlier = headers.value(name).toString();
        headers.insert(name, earlier.isEmpty() ? text : earlier + u", "_s + text);
    }
    // Logged as null when the header is absent, so a test can tell that from an empty value.
    const auto authorization = header(request, "authorization");
    return {
        {u"method"_s, QString::fromLatin1(methodName(request.method()))},
        {u"path"_s, request.url().path()},
        {u"query"_s, request.url().query(QUrl::FullyEncoded)},
        {u"authorization"_s, authorization ? QJsonValue(QString::fromUtf8(*authorization)) : QJsonValue()},
        {u"headers"_s, headers},
    };
}

// The functions report errors as JSON, while the admin API uses plain text.
HttpReply jsonError(const QString &message, int status)
{
    return HttpReply::json(QJsonDocument(QJsonObject{{u"error"_s, message}}), status);
}

HttpReply wrongMethod()
{
    return HttpReply::text(u"Method not allowed"_s, 405);
}

} // namespace

FunctionsService::FunctionsService(EmulatorState &state, QString pathPrefix)
    : m_state(state)
    , m_prefix(std::move(pathPrefix))
{
}

void FunctionsService::handle(const QHttpServerRequest &request, QTcpSocket *socket)
{
    if (request.url().path().startsWith(u"/admin/"_s))
        admin(request).send(socket);
    else
        serveWithFault(request, socket);
}

void FunctionsService::serveWithFault(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // Logged before the fault is applied, so dropped and delayed requests show up as well.
    m_state.logRequest(logEntry(request));
    // Each request that gets here uses up one turn of the fault, even one with an unknown function
    // name or a wrong method.
    const std::optional<Fault> fault = m_state.takeFault();
    if (!fault) {
        function(request).send(socket);
        return;
    }

    // Takes the socket as an argument and holds copies of the rest, because it may run from the
    // timer after this call has returned and its locals are gone.
    std::function<void(QTcpSocket *)> answer;
    if (fault->drop) {
        // Closes the connection at once without writing a byte of reply.
        answer = [](QTcpSocket *s) { s->abort(); };
    } else if (fault->status) {
        // Starts without headers: apart from the Content-Length that bytes() adds, the client sees
        // just those the fault names.
        HttpReply reply{*fault->status, {}, fault->body};
        if (fault->retryAfter)
            reply.headers.append({"Retry-After", *fault->retryAfter});
        if (fault->location)
            reply.headers.append({"Location", *fault->location});
        if (fault->cutBody)
            answer = [reply](QTcpSocket *s) { reply.sendCutOff(s); };
        else
            answer = [reply](QTcpSocket *s) { reply.send(s); };
    } else {
        // A delay alone: the normal answer, worked out now and sent late.
        answer = [reply = function(request)](QTcpSocket *s) { reply.send(s); };
    }

    // For a fault with a delay alone, the request has already taken effect here: a delayed
    // focusRevokeToken removes the token now and only its reply is late.
    if (fault->delayMs == 0) {
        answer(socket);
        return;
    }
    // The timer goes with the socket if the client gives up first.
    QTimer::singleShot(fault->delayMs, socket, [answer, socket = QPointer<QTcpSocket>(socket)] {
        if (socket)
            answer(socket);
    });
}

HttpReply FunctionsService::function(const QHttpServerRequest &request)
{
    const QString path = request.url().path();
    // A path outside the prefix gives an empty name, which matches no function and ends in the
    // 404.
    const QString name = path.startsWith(m_prefix) ? path.mid(m_prefix.size()) : QString();
    if (name == u"focusWordsToday")
        return request.method() == Method::Get ? wordsToday(request) : wrongMethod();
    if (name == u"focusRevokeToken")
        return request.method() == Method::Post ? revokeToken(request) : wrongMethod();
    return jsonError(u"No such function."_s, 404);
}

HttpReply FunctionsService::wordsToday(const QHttpServerRequest &request)
{
    // The token is checked before the query, so a request with a bad token and a bad day gets 401,
    // not 400.
    if (!m_state.knowsToken(bearerToken(request)))
        return jsonError(u"Unknown or revoked token."_s, 401);
    const QUrlQuery query(request.url());
    const QString day = query.queryItemValue(u"day"_s, QUrl::FullyDecoded);
    if (!isDayKey(day))
        return jsonError(u"\"day\" must be eight digits, YYYYMMDD."_s, 400);
    // Minutes are reported only on request; without minutes=1 the key is left out even if the
    // figure is set.
    const bool withMinutes = query.queryItemValue(u"minutes"_s, QUrl::FullyDecoded) == u"1";
    QJsonObject reply = m_state.figures().toJson(withMinutes);
    // The day is echoed from the query. The figures aren't kept per day, so each valid day gets
    // the same ones.
    reply.insert(u"day"_s, day);
    return HttpReply::json(QJsonDocument(reply));
}

HttpReply FunctionsService::revokeToken(const QHttpServerRequest &request)
{
    // Removing the token is also the check that it was known: revoking it twice gives 200, then
    // 401.
    if (!m_state.revokeToken(bearerToken(request)))
        return jsonError(u"Unknown or revoked token."_s, 401);
    return HttpReply::json(QJsonDocument(QJsonObject()));
}

HttpReply FunctionsService::admin(const QHttpServerRequest &request)
{
    const QString path = request.url().path();
    if (path == u"/admin/requests")
        return request.method() == Method::Get ? HttpReply::json(QJsonDocument(m_state.requests())) : wrongMethod();
    static const QStringList posts{u"/admin/token"_s, u"/admin/counts"_s, u"/admin/fault"_s, u"/admin/reset"_s};
    // The path is checked before the method, so a GET gets 404 on an unknown path and 405 on one
    // of these.
    if (!posts.contains(path))
        return HttpReply::text(u"Not found"_s, 404);
    if (request.method() != Method::Post)
        return wrongMethod();

    const HttpReply ok = HttpReply::json(QJsonDocument(QJsonObject()));
    QString error;
    if (path == u"/admin/token")
        return HttpReply::json(QJsonDocument(QJsonObject{{u"token"_s, m_state.issueToken()}}));
    if (path == u"/admin/reset") {
        m_state.reset();
        return ok;
    }
    if (path == u"/admin/counts") {
        const auto figures = RequestBodies::counts(request.body(), &error);
        if (!figures)
            return HttpReply::text(error, 400);
        // Replaces all three figures: a key left out of the body becomes unset and doesn't keep
        // its earlier value.
        m_state.setFigures(*figures);
        return ok;
    }
    // Only /admin/fault is left at this point. A path added to the list above needs its own branch
    // before this line, or its body would be read as a fault.
    const auto fault = RequestBodies::fault(request.body(), &error);
    if (!fault)
        return HttpReply::text(error, 400);
    // Replaces a fault that is still pending, along with its remaining turns.
    m_state.setFault(*fault);
    return ok;
}
