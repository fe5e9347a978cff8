#pragma once

#include "platform/BrowserExtensions.h"

#include <QHash>
#include <QList>

class BrowserConnection;
class PrivateSocketServer;
class QLocalSocket;

// The app's end of the browser bridge: a socket in the app's private runtime
// folder where the native host of each browser profile connects and relays
// its extension. One connection per profile of a running browser; a newer
// one of the same profile replaces the older. Only processes of the same
// user are let in.
class BrowserBridge final : public BrowserExtensions {
    Q_OBJECT
public:
    struct Options {
        QString runtimeFolder;   // where the socket goes
        QString extensionFolder; // the unpacked extension the help pages point at; empty: none known
        QString helpFolder;      // where the help pages are written
        int scanTimeoutMs = 3000;
        QString procRoot = QStringLiteral("/proc"); // where the hosts and their browsers are read
        // A host says hello at once; one that doesn't is closed, and so is
        // any beyond the cap, so that no flood can use up the descriptors.
        int helloTimeoutMs = 5000;
        int maxConnections = 64;
        int relistenMs = 5000; // how soon a socket shut by the system or removed is made again
    };

    explicit BrowserBridge(Options options, QObject *parent = nullptr);
    ~BrowserBridge() override;

    // False when the socket cannot be set up now; the bridge tries again
    // later, and until then serves no browser.
    bool listen();
    QString socketPath() const;

    QList<Profile> profiles() const override;
    Link link(const QString &browserId) const override;
    // A scan still waiting when the bridge is destroyed is not answered.
    void scan(quint64 link, const QStringList &domains, const QString &redirect,
              std::function<void(Scan)> done) override;
    void release() override;
    QUrl helpPage(const QString &browserId) const override;
    QString profileOf(const RunningApp &instance) const override;
    bool openIn(const RunningApp &instance, const QStringList &urls) override;

private:
    void accept(QLocalSocket *socket, qint64 peerPid);
    void profileKnown(BrowserConnection *connection);
    void closed(BrowserConnection *connection);
    void answerLater(std::function<void(Scan)> done, Scan result);

    Options m_options;
    PrivateSocketServer *m_server = nullptr;
    // Each with the number it is listed by, in the order they came.
    QList<std::pair<quint64, BrowserConnection *>> m_connections;
    quint64 m_lastLink = 0;
};
