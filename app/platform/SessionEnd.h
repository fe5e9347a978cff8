#pragma once

#include <QObject>

// The system ending the session: only a real end (power-off, restart,
// logout actually under way, SIGTERM while the session ends) is reported; a
// session save or a logout that is then cancelled is not.
class SessionEnd : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    // Quitting must be allowed from now on.
    void sessionEnding();
    // SIGTERM while the session ends: end now.
    void terminateNow();
    // Any other SIGTERM: end as after a crash, with no quit granted, so that
    // the service manager starts Inkfence again.
    void killed();
};
