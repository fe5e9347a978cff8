#pragma once

#include "platform/SessionEnd.h"

// The system is ending the session: logind's PrepareForShutdown(true) (power
// off or restart) or SIGTERM.
//
// A session save (QGuiApplication::commitDataRequest) is no sign of an end:
// it comes for every checkpoint, and for a logout that may still be
// cancelled, which Qt does not report. A real end arrives as Die, which Qt's
// xcb plugin turns into a Quit event that ends the event loop by itself.
class SessionEndWatcher : public SessionEnd {
    Q_OBJECT
public:
    explicit SessionEndWatcher(QObject *parent = nullptr);

private Q_SLOTS:
    void prepareForShutdown(bool starting);
};
