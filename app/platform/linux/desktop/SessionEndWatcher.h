#pragma once

#include <QObject>

// The system is ending the session: logind's PrepareForShutdown(true) (power
// off or restart) or SIGTERM.
//
// The session manager's requests to save (QGuiApplication::commitDataRequest)
// are no sign of an end: they come for every checkpoint, and a logout that
// asked for them may still be cancelled, which Qt does not report at all.
// When the session manager does end the session it sends Die, and Qt's xcb
// plugin answers that with a Quit event that closes the windows and ends the
// event loop by itself, past the quit guard.
class SessionEndWatcher : public QObject {
    Q_OBJECT
public:
    explicit SessionEndWatcher(QObject *parent = nullptr);

Q_SIGNALS:
    // Power-off or restart is under way: quitting must be allowed.
    void sessionEnding();
    // SIGTERM: end now.
    void terminateNow();

private Q_SLOTS:
    void prepareForShutdown(bool starting);
};
