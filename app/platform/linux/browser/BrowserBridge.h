#pragma once

#include "platform/BrowserExtensions.h"

#include <QHash>
#include <QList>

class BrowserConnection;
class QLocalServer;

// The app's end of the browser bridge: a socket in the app's private runtime
// folder where each browser's native host connects and relays its
// extension. One connection per browser; a newer one of the same browser
// replaces the older. Only processes of the same user are let in.
class BrowserBridge final : public BrowserExtensions {
    Q_OBJECT
public:
    struct Options {
        QString runtimeFolder;   // where the socket goes
        QString extensionFolder; // the unpacked extension the help pages point at; empty: none known
        QString helpFolder;      // where the help pages are written
        int scanTimeoutMs = 3000;
    };

    explicit BrowserBridge(Options options, QObject *parent = nullptr);
    ~BrowserBridge() override;

    // False when the socket cannot be set up; the bridge then serves no
    // browser and every scan answers NotConnected.
    bool listen();
    QString socketPath() const;

    Link link(const QString &browserId) const override;
    // A scan still waiting when the bridge is destroyed is not answered.
    void scan(const QString &browserId, const QStringList &domains, const QString &redirect,
              std::function<void(Scan)> done) override;
    QUrl helpPage(const QString &browserId) const override;

private:
    void accept();
    void greeted(BrowserConnection *connection);
    void closed(BrowserConnection *connection);
    void answerLater(std::function<void(Scan)> done, Scan result);

    Options m_options;
    QLocalServer *m_server = nullptr;
    QList<BrowserConnection *> m_connections;
    QHash<QString, BrowserConnection *> m_byBrowser;
};
