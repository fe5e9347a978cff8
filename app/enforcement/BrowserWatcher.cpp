#include "enforcement/BrowserWatcher.h"

#include "config/ConfigStore.h"
#include "enforcement/AppBlocker.h"
#include "enforcement/BlockedRedirect.h"
#include "enforcement/BrowserAccess.h"
#include "platform/BrowserExtensions.h"
#include "platform/NetworkStatus.h"
#include "platform/Workspace.h"
#include "status/WordStatus.h"
#include "time/Clock.h"

namespace {

ScanResult resultOf(const BrowserExtensions::Scan &scan)
{
    using Outcome = BrowserExtensions::Scan::Outcome;
    switch (scan.outcome) {
    case Outcome::Redirected:
        return {ScanResult::Kind::Redirected, std::max(0, scan.count)};
    case Outcome::CannotRead:
        return {ScanResult::Kind::Denied, 0};
    case Outcome::NotConnected:
        return {ScanResult::Kind::NotAsked, 0};
    case Outcome::Failed:
        break;
    }
    return {ScanResult::Kind::Failed, 0};
}

} // namespace

BrowserWatcher::BrowserWatcher(Services services, QObject *parent)
    : QObject(parent)
    , m_s(services)
{
}

void BrowserWatcher::setBlocker(AppBlocker *blocker)
{
    m_blocker = blocker;
}

QStringList BrowserWatcher::blockedDomains() const
{
    QStringList domains;
    for (const QString &stored : m_s.config.config().blockedDomains) {
        const QString domain = BlockRules::normalizeDomain(stored);
        if (!domain.isEmpty() && !BlockRules::refusalForDomain(domain))
            domains << domain;
    }
    return domains;
}

QStringList BrowserWatcher::runningBrowsers() const
{
    QSet<QString> running;
    for (const RunningApp &app : m_s.workspace.runningApps()) {
        if (!app.id.isEmpty())
            running.insert(app.id);
    }
    QStringList targets;
    for (const BrowserInfo &browser : browsers()) {
        if (running.contains(browser.bundleID))
            targets << browser.bundleID;
    }
    return targets;
}

void BrowserWatcher::tick()
{
    if (m_busy)
        return;
    const QStringList domains = m_s.status.blocking() ? blockedDomains() : QStringList();
    const QStringList targets = domains.isEmpty() ? QStringList() : runningBrowsers();
    if (targets.isEmpty()) {
        // Wherever no scan is made, a browser may quit and start again
        // unseen: the time it has gone without the extension starts afresh.
        m_unlinkedSince.clear();
        return;
    }

    const QUrl page = BlockedRedirect::page(m_s.network.isOnline(), m_s.status.server());
    const QString redirect = BlockedRedirect::prefix(page, m_s.status.progress(), m_s.status.otherGoal(),
                                                     m_s.status.activeSprint(), m_s.clock.now());
    m_busy = true;
    scanNext(targets, domains, redirect, {});
}

// One browser at a time, in order, as the extensions answer.
void BrowserWatcher::scanNext(QStringList targets, QStringList domains, QString redirect, QList<Result> done)
{
    if (targets.isEmpty()) {
        complete(done);
        return;
    }
    const QString browser = targets.takeFirst();
    QPointer<BrowserWatcher> self(this);
    m_s.extensions.scan(browser, domains, redirect,
                        [self, browser, targets, domains, redirect, done](BrowserExtensions::Scan scan) mutable {
                            if (!self)
                                return;
                            done << Result{browser, resultOf(scan)};
                            self->scanNext(targets, domains, redirect, done);
                        });
}

void BrowserWatcher::complete(const QList<Result> &results)
{
    m_busy = false;
    QSet<QString> unreadable = m_blocker ? m_blocker->permissionBlocked() : QSet<QString>();
    bool anyDenied = false;
    int redirected = 0;
    const QDateTime now = m_s.clock.now();
    QHash<QString, QDateTime> unlinked;
    for (const Result &r : results) {
        switch (r.scan.kind) {
        case ScanResult::Kind::Redirected:
            unreadable.remove(r.browserId);
            redirected += r.scan.count;
            break;
        case ScanResult::Kind::NotAsked:
            // Asked once per run: the browser is shown how to add the
            // extension. Still without it a minute later, it counts as
            // refused, or leaving the extension out would get round the block.
            // A browser that has just started has not linked yet, though it
            // may have the extension: it is asked only if it stays unlinked.
            if (!m_asked.contains(r.browserId)) {
                const QDateTime since = m_unlinkedSince.value(r.browserId, now);
                unlinked.insert(r.browserId, since);
                if (since.msecsTo(now) < linkGraceMsecs)
                    break;
                m_asked.insert(r.browserId);
                m_s.access.state(r.browserId, true);
                break;
            }
            if (m_s.access.state(r.browserId, false) != BrowserAccess::State::Denied)
                break;
            [[fallthrough]];
        case ScanResult::Kind::Denied:
            unreadable.insert(r.browserId);
            anyDenied = true;
            break;
        case ScanResult::Kind::Failed:
            // Tried again on the next tick; a fault of the bridge says
            // nothing about the extension.
            if (m_unlinkedSince.contains(r.browserId))
                unlinked.insert(r.browserId, m_unlinkedSince.value(r.browserId));
            break;
        }
    }
    m_unlinkedSince = unlinked;
    if (m_blocker) {
        m_blocker->setPermissionBlocked(unreadable);
        if (anyDenied)
            m_blocker->sweep();
    }
    if (redirected > 0)
        m_s.status.requestCheck(false);
}
