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

void BrowserWatcher::tick()
{
    if (m_busy || !m_s.status.blocking())
        return;

    QStringList domains;
    for (const QString &stored : m_s.config.config().blockedDomains) {
        const QString domain = BlockRules::normalizeDomain(stored);
        if (!domain.isEmpty() && !BlockRules::refusalForDomain(domain))
            domains << domain;
    }
    if (domains.isEmpty())
        return;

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
    if (targets.isEmpty())
        return;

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
            if (!m_asked.contains(r.browserId)) {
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
            break; // tried again on the next tick
        }
    }
    if (m_blocker) {
        m_blocker->setPermissionBlocked(unreadable);
        if (anyDenied)
            m_blocker->sweep();
    }
    if (redirected > 0)
        m_s.status.requestCheck(false);
}
