#pragma once

#include "platform/SessionEnd.h"

#include <functional>

// The system is ending the session: logind's PrepareForShutdown(true) (power
// off or restart), or a SIGTERM while the session is really ending.
//
// A SIGTERM alone is no sign of an end: anyone of the user's can send one.
// It counts as the session's end only after PrepareForShutdown, or when
// `managerEnding` says the service manager is ending the session; any other
// SIGTERM ends Inkfence as a crash would, and the manager starts it again.
//
// A session save (QGuiApplication::commitDataRequest) is no sign of an end:
// it comes for every checkpoint, and for a logout that may still be
// cancelled, which Qt does not report. A real end arrives as Die, which Qt's
// xcb plugin turns into a Quit event that ends the event loop by itself.
class SessionEndWatcher : public SessionEnd {
    Q_OBJECT
public:
    explicit SessionEndWatcher(std::function<bool()> managerEnding, QObject *parent = nullptr);

private Q_SLOTS:
    void prepareForShutdown(bool starting);

private:
    void terminationRequested();

    std::function<bool()> m_managerEnding;
    bool m_shutdown = false;
};
