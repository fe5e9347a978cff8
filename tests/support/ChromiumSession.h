#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <optional>

// A headless Debian Chromium for tests and benchmarks: a profile of its own
// in a temporary folder, the Inkfence extension and its native host when
// asked, every host name resolved to this machine (so that nothing leaves
// it), and its tabs driven through the DevTools endpoints. The destructor
// ends it.
class ChromiumSession {
public:
    struct Options {
        QString extension; // the unpacked extension to load; empty: none
        QString host;      // the native host; its manifest goes into the profile
        bool incognito = false; // the first window is an incognito one
    };
    struct Tab {
        QString id;
        QString url;
        QString title;
    };

    explicit ChromiumSession(Options options);
    ~ChromiumSession();
    ChromiumSession(const ChromiumSession &) = delete;
    ChromiumSession &operator=(const ChromiumSession &) = delete;

    // Starts Chromium and waits (bounded) until DevTools answers.
    bool start();
    QString errorString() const { return m_error; }
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    qint64 pid() const { return m_process.processId(); }
    int devToolsPort() const { return m_port; }
    // Ends Chromium as a user would (SIGTERM) and waits for it.
    void quit();

    // A new tab on `url`; its DevTools id.
    std::optional<QString> open(const QString &url);
    // Closes the tab and waits until DevTools no longer lists it.
    bool close(const QString &id);
    // The page tabs, as DevTools lists them.
    QList<Tab> tabs();
    std::optional<Tab> tab(const QString &id);
    // The value of `expression` run in the tab's page; `asUser` runs it as
    // if the user had clicked, so that it may open windows.
    std::optional<QJsonValue> evaluate(const QString &id, const QString &expression, bool asUser = false);
    // Sends the tab to `url` as an address typed in would. Returns once
    // Chromium has answered (when the navigation has committed, failed or
    // been replaced) or after a bounded wait.
    void navigate(const QString &id, const QString &url);
    // The browser context (Chromium's profile) the tab belongs to: an
    // incognito tab's differs from the regular tabs'.
    std::optional<QString> browserContext(const QString &id);
    // Switches on "Allow in Incognito" for the extension, as its details page
    // does; Chromium then restarts the extension. False when it was refused.
    bool allowInIncognito(const QString &extensionId);
    // The native hosts this Chromium has started and that still run.
    QList<qint64> hosts() const;

private:
    std::optional<QByteArray> devTools(const QByteArray &method, const QString &path);
    // One DevTools method on the tab's page; its result.
    std::optional<QJsonObject> call(const QString &id, const QString &method, const QJsonObject &params);

    Options m_options;
    QTemporaryDir m_profile;
    QProcess m_process;
    QNetworkAccessManager m_network;
    int m_port = 0;
    QString m_error;
};
