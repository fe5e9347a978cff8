#pragma once

#include <QProcess>
#include <QString>

// A throwaway gnome-keyring-daemon on the session bus, for tests. Its prompts
// go to gcr's mock prompter inside this process, so a test answers them as
// the user would, without a display. The login keyring is created unlocked,
// with the password "inkfence". The constructor starts both and waits until
// the keyring serves; check isReady() before use. The destructor stops both.
// One at a time: the mock prompter is one per process.
class KeyringDaemon {
public:
    // What the user does with the next prompt.
    enum class Answer {
        Password, // types the login password and presses Continue
        Cancel,   // presses Cancel
        Dismiss,  // closes the prompt without answering
    };

    KeyringDaemon();
    ~KeyringDaemon();
    KeyringDaemon(const KeyringDaemon &) = delete;
    KeyringDaemon &operator=(const KeyringDaemon &) = delete;

    bool isReady() const { return m_ready; }
    QString errorString() const { return m_error; }

    // Queues the answer to the next prompt. A prompt that comes with nothing
    // queued is cancelled and logged as a GLib critical.
    void expectPrompt(Answer answer);
    // Whether an answer queued by expectPrompt() still waits for its prompt.
    bool promptPending() const;

private:
    QProcess m_process;
    bool m_prompterStarted = false;
    bool m_ready = false;
    QString m_error;
};
