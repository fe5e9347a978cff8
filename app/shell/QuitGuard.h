#pragma once

#include <QObject>

#include <functional>

class PhraseGate;
class UpdateController;
class WordStatus;

// Quitting is the simplest way out of a block: while blocking, the app only
// ends after the commitment phrase, or when the system is ending the session.
// An update that wants to end the app while blocking is told to wait.
class QuitGuard : public QObject {
    Q_OBJECT
public:
    // `terminate` really ends the application; `updates` may be null.
    QuitGuard(const WordStatus &status, PhraseGate &gate, std::function<void()> terminate,
              UpdateController *updates = nullptr, QObject *parent = nullptr);

    bool allowQuit() const { return m_allowQuit; }

    // Every request to end the application comes through here. True when it
    // may end now; otherwise the request is cancelled (and the phrase asked).
    bool shouldTerminate();
    // A termination request: ends the app when the rule grants it, and
    // says whether it did.
    bool requestTermination();
    // The menu's quit item.
    void quitWithPhrase();
    // Power-off, restart or logout: every later request is granted.
    void powerOff();

private:
    const WordStatus &m_status;
    PhraseGate &m_gate;
    std::function<void()> m_terminate;
    UpdateController *m_updates;
    bool m_allowQuit = false;
};
