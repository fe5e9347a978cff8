#pragma once

#include "BlockRules.h"
#include "FocusServer.h"
#include "TabScanner.h"
#include "platform/Workspace.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <utility>

class AppBlocker;
class BrowserAccess;
class BrowserExtensions;
class Clock;
class ConfigStore;
class NetworkStatus;
class WordStatus;

// Enforces blocked websites: on each tick while blocking, has the Inkfence
// extension of every linked profile of every running scanned browser point
// the tabs on blocked hosts at the blocked page. A browser instance whose
// tabs can't all be read (no linked extension that reads tabs, or windows on
// the screen that none of its linked profiles accounts for) is handed to
// the app blocker to be closed whole, until a scan of it works again.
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
        // How long a running browser may go unread before it is asked;
        // never more than linkGraceMsecs (shorter for tests).
        qint64 graceMsecs = linkGraceMsecs;
    };

    static constexpr int tickMsecs = 1500;
    // How long a running browser may go without its extension linking
    // before it is shown how to add it: a browser that has the extension
    // links within a few seconds of starting, and a window it opens is
    // reported at the next scan.
    static constexpr qint64 linkGraceMsecs = 10 * 1000;

    explicit BrowserWatcher(Services services, QObject *parent = nullptr);

    // The browsers it scans, in order.
    static const QList<BrowserInfo> &browsers() { return BlockRules::scannableBrowsers(); }

    void setBlocker(AppBlocker *blocker);
    // Runs every tickMsecs; does nothing while a batch is still out.
    void tick();

    bool isBusy() const { return m_busy; }

private:
    using InstanceKey = std::pair<qint64, quint64>;
    struct Target {
        RunningApp instance;
        quint64 link = 0;
    };
    struct Result {
        RunningApp instance;
        ScanResult scan;
        int windows = -1;
    };
    // The listed domains that can be blocked, and the instances of scanned
    // browsers now running.
    QStringList blockedDomains() const;
    QList<RunningApp> runningBrowsers() const;
    QList<Target> linkedProfiles(const QList<RunningApp> &instances) const;
    void scanNext(QList<Target> targets, QStringList domains, QString redirect, QList<Result> done);
    void complete(const QList<RunningApp> &instances, const QList<Result> &results);
    // An instance that can't be read now: given its grace, then asked, then
    // refused once its allowance is over. True when it is refused.
    bool unread(const RunningApp &instance, QHash<InstanceKey, QDateTime> &unreadSince);

    Services m_s;
    QPointer<AppBlocker> m_blocker;
    bool m_busy = false;
    bool m_wasBlocking = false;
    qint64 m_grace;
    // Running instances that can't be read, not yet asked: since when they
    // have been seen so.
    QHash<InstanceKey, QDateTime> m_unreadSince;
};
