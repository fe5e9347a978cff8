#pragma once

#include "BlockRules.h"
#include "FocusServer.h"
#include "TabScanner.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

class AppBlocker;
class BrowserAccess;
class BrowserExtensions;
class Clock;
class ConfigStore;
class NetworkStatus;
class WordStatus;
class Workspace;

// Enforces blocked websites: on each tick while blocking, has the Inkfence
// extension of every running scanned browser point the tabs on blocked
// hosts at the blocked page. A browser whose tabs can't be read is handed
// to the app blocker to be closed whole, until a scan of it works again.
class BrowserWatcher : public QObject {
    Q_OBJECT
public:
    struct Services {
        WordStatus &status;
        const ConfigStore &config;
        Workspace &workspace;
        BrowserExtensions &extensions;
        BrowserAccess &access;
        const NetworkStatus &network;
        const Clock &clock;
    };

    static constexpr int tickMsecs = 1500;
    // How long a running browser may go without its extension linking
    // before it is shown how to add it: a browser that has the extension
    // links within a few seconds of starting.
    static constexpr qint64 linkGraceMsecs = 10 * 1000;

    explicit BrowserWatcher(Services services, QObject *parent = nullptr);

    // The browsers it scans, in order.
    static const QList<BrowserInfo> &browsers() { return BlockRules::scannableBrowsers(); }

    void setBlocker(AppBlocker *blocker);
    // Runs every tickMsecs; does nothing while a batch is still out.
    void tick();

    bool isBusy() const { return m_busy; }
    // Browsers shown how to add the extension in this run.
    const QSet<QString> &asked() const { return m_asked; }

private:
    struct Result {
        QString browserId;
        ScanResult scan;
    };
    // The listed domains that can be blocked, and the scanned browsers now
    // running.
    QStringList blockedDomains() const;
    QStringList runningBrowsers() const;
    void scanNext(QStringList targets, QStringList domains, QString redirect, QList<Result> done);
    void complete(const QList<Result> &results);

    Services m_s;
    QPointer<AppBlocker> m_blocker;
    bool m_busy = false;
    QSet<QString> m_asked;
    // Running scanned browsers without the extension, not yet asked: since
    // when they have been seen so.
    QHash<QString, QDateTime> m_unlinkedSince;
};
