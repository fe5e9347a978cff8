#pragma once

#include <QObject>

// The system ending the session: only a real end (power-off, restart,
// logout actually under way, SIGTERM) is reported; a session save or a
// logout that is then cancelled is not.
class SessionEnd : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    // Quitting must be allowed from now on.
    void sessionEnding();
    // SIGTERM: end now.
    void terminateNow();
};
