#pragma once

#include "platform/SessionEnd.h"

// The system is ending the session: logind's PrepareForShutdown(true) (power
// off or restart), the session manager asking us to save (logout), or SIGTERM.
class SessionEndWatcher : public SessionEnd {
    Q_OBJECT
public:
    explicit SessionEndWatcher(QObject *parent = nullptr);

private Q_SLOTS:
    void prepareForShutdown(bool starting);
};
