/*
 * Hands each parsed HTTP request, with its socket, to the handler given at construction, after
 * answering 411 to a POST that declares no body length. handleRequest returns true either way,
 * which tells the base class the request is taken and keeps it from calling missingHandler.
 */
#include "RequestServer.h"

#include "HttpReply.h"

#include <QHttpServerRequest>

#include <algorithm>

using namespace Qt::StringLiterals;

RequestServer::RequestServer(Handler handler, QObject *parent)
    : QAbstractHttpServer(parent)
    , m_handler(std::move(handler))
{
}

namespace {

bool hasHeader(const QHttpServerRequest &request, const QByteArray &name)
{
    // Held in a local because headers() returns by value: begin() and end() must come from the
    // same list.
    const auto headers = request.headers();
    return std::any_of(headers.begin(), headers.end(),
                       [&name](const auto &header) { return header.first.compare(name, Qt::CaseInsensitive) == 0; });
}

} // namespace

bool RequestServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // As real front ends do: a POST must say how long its body is, even when
    // it is empty.
    if (request.method() == QHttpServerRequest::Method::Post && !hasHeader(request, "content-length")
        && !hasHeader(request, "transfer-encoding")) {
        HttpReply::text(u"Length required"_s, 411).send(socket);
        return true;
    }
    m_handler(request, socket);
    return true;
}

void RequestServer::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    HttpReply::text(u"Not found"_s, 404).send(socket);
}
