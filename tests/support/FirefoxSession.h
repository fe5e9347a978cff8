#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QWebSocket>

#include <optional>

// A headless Debian Firefox ESR for tests and benchmarks: a throw-away
// profile with the Inkfence extension in it (a proxy file naming the unpacked
// folder), its native host's manifest under $HOME/.mozilla, every host name
// resolved to this machine, and its tabs driven from outside through
// WebDriver BiDi. The destructor ends it.
class FirefoxSession {
public:
    struct Options {
        QString extension;          // the unpacked extension; empty: none
        QString host;               // the native host; its manifest goes into $HOME
        bool privateAccess = false; // the extension may run in private windows
        bool privateOnly = false;   // every window is a private one
    };
    struct Tab {
        QString id; // the BiDi browsing context
        QString url;
    };

    explicit FirefoxSession(Options options);
    ~FirefoxSession();
    FirefoxSession(const FirefoxSession &) = delete;
    FirefoxSession &operator=(const FirefoxSession &) = delete;

    // Starts Firefox and waits (bounded) until BiDi answers.
    bool start();
    QString errorString() const { return m_error; }
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    qint64 pid() const { return m_process.processId(); }
    // Ends Firefox as a user would (SIGTERM) and waits for it.
    void quit();

    // A new tab sent to `url`; returns once it has loaded when `wait`, at
    // once otherwise. Its id.
    std::optional<QString> open(const QString &url, bool wait = true);
    bool close(const QString &id);
    // Every tab, as BiDi lists them.
    QList<Tab> tabs();
    std::optional<Tab> tab(const QString &id);
    // Sends the tab to `url` as an address typed in would; returns at once.
    void navigate(const QString &id, const QString &url);
    // The value of `expression` run in the tab's page.
    std::optional<QJsonValue> evaluate(const QString &id, const QString &expression);

private:
    bool writeProfile();
    // One BiDi command; its result, nothing on an error or no answer.
    std::optional<QJsonObject> call(const QString &method, const QJsonObject &params, int ms = 10000);

    Options m_options;
    QTemporaryDir m_profile;
    QProcess m_process;
    QWebSocket m_socket;
    QHash<qint64, QJsonObject> m_answers;
    qint64 m_nextId = 0;
    QString m_error;
};
