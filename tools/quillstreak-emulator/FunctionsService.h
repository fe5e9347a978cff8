#pragma once

#include <QString>

class EmulatorState;
struct HttpReply;
class QHttpServerRequest;
class QTcpSocket;

// The functions port: the two functions the app calls, under their path
// prefix, and the admin API at the root that tests use to steer them.
class FunctionsService {
public:
    FunctionsService(EmulatorState &state, QString pathPrefix);

    void handle(const QHttpServerRequest &request, QTcpSocket *socket);

private:
    HttpReply function(const QHttpServerRequest &request);
    HttpReply wordsToday(const QHttpServerRequest &request);
    HttpReply revokeToken(const QHttpServerRequest &request);
    HttpReply admin(const QHttpServerRequest &request);
    void serveWithFault(const QHttpServerRequest &request, QTcpSocket *socket);

    EmulatorState &m_state;
    QString m_prefix;
};
