#pragma once

#include <QObject>

#include <functional>

class PhraseGate;
class WordStatus;

// Quitting is the simplest way out of a block: while blocking, the app only
// ends after the commitment phrase, or when the system is ending the session.
class QuitGuard : public QObject {
    Q_OBJECT
public:
    // `terminate` really ends the application.
    QuitGuard(const WordStatus &status, PhraseGate &gate, std::function<void()> terminate, QObject *parent = nullptr);

    bool allowQuit() const { return m_allowQuit; }

    // Every request to end the application comes through here. True when it
    // may end now; otherwise the request is cancelled (and the phrase asked).
    bool shouldTerminate();
    // A termination request: ends the app when the rule grants it.
    void requestTermination();
    // The menu's quit item.
    void quitWithPhrase();
    // Power-off, restart or logout: every later request is granted.
    void powerOff();

private:
    const WordStatus &m_status;
    PhraseGate &m_gate;
    std::function<void()> m_terminate;
    bool m_allowQuit = false;
};
