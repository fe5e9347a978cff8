#include "RequestServer.h"

#include "HttpReply.h"

#include <QHttpServerRequest>

using namespace Qt::StringLiterals;

RequestServer::RequestServer(Handler handler, QObject *parent)
    : QAbstractHttpServer(parent)
    , m_handler(std::move(handler))
{
}

bool RequestServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    m_handler(request, socket);
    return true;
}

void RequestServer::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    HttpReply::text(u"Not found"_s, 404).send(socket);
}
