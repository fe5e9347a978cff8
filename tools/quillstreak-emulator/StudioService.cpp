/*
 * Routes each studio request by exact path and method and returns the reply as a value, leaving
 * the socket to the caller. Progress calls read and change the figures in the shared
 * EmulatorState, and connecting takes a token from that same state.
 */
#include "StudioService.h"

#include "EmulatorState.h"
#include "HttpReply.h"
#include "RequestBodies.h"
#include "StudioPages.h"

#include <QHttpServerRequest>
#include <QJsonDocument>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {
using Method = QHttpServerRequest::Method;
} // namespace

StudioService::StudioService(EmulatorState &state, QString callbackScheme)
    : m_state(state)
    , m_callbackScheme(std::move(callbackScheme))
{
}

HttpReply StudioService::handle(const QHttpServerRequest &request)
{
    const QString path = request.url().path();
    const Method method = request.method();
    const QUrlQuery query(request.url());
    if (path == u"/" && method == Method::Get)
        return HttpReply::html(StudioPages::writing());
    if (path == u"/api/progress" && (method == Method::Get || method == Method::Post))
        return progress(request);
    if (path == u"/focus-auth" && method == Method::Get)
        return HttpReply::html(StudioPages::signIn(query.queryItemValue(u"device"_s, QUrl::FullyDecoded)));
    if (path == u"/focus-auth/connect" && method == Method::Post)
        return connect();
    if (path == u"/blocked.html" && method == Method::Get)
        return HttpReply::html(StudioPages::blocked(query));
    // A known path with the wrong method ends here too, so a GET of /focus-auth/connect gets a 404
    // and issues no token.
    return HttpReply::html(StudioPages::notFound(), 404);
}

HttpReply StudioService::connect()
{
    // Tokens are URL-safe, so the callback needs no further encoding.
    const QString callback = m_callbackScheme + u"://auth?token="_s + m_state.issueToken();
    // The redirect and the page's link carry the same URL, so the user can still follow it by
    // hand.
    return HttpReply::redirect(callback.toUtf8(), StudioPages::connected(callback));
}

HttpReply StudioService::progress(const QHttpServerRequest &request)
{
    if (request.method() == Method::Post) {
        QString error;
        const auto change = RequestBodies::progress(request.body(), &error);
        // Returning here leaves the figures untouched. An accepted POST goes on to the same answer
        // as a GET, read after its change was added.
        if (!change)
            return HttpReply::text(error, 400);
        m_state.addProgress(*change);
    }
    return HttpReply::json(QJsonDocument(m_state.figures().toJson()));
}
