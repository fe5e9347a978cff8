#pragma once

#include <QString>

class EmulatorState;
struct HttpReply;
class QHttpServerRequest;

// The studio port: the sign-in page that hands the app a token, the page the
// app shows in place of a blocked site, and a writing page whose words count.
class StudioService {
public:
    StudioService(EmulatorState &state, QString callbackScheme);

    HttpReply handle(const QHttpServerRequest &request);

private:
    HttpReply connect();
    HttpReply progress(const QHttpServerRequest &request);

    EmulatorState &m_state;
    QString m_callbackScheme;
};
