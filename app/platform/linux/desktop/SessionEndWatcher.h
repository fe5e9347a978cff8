#pragma once

#include <QObject>

// The system is ending the session: logind's PrepareForShutdown(true) (power
// off or restart), the session manager asking us to save (logout), or SIGTERM.
class SessionEndWatcher : public QObject {
    Q_OBJECT
public:
    explicit SessionEndWatcher(QObject *parent = nullptr);

Q_SIGNALS:
    // Power-off, restart or logout is under way: quitting must be allowed.
    void sessionEnding();
    // SIGTERM: end now.
    void terminateNow();

private Q_SLOTS:
    void prepareForShutdown(bool starting);
};
