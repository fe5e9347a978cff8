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

#include <algorithm>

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
    , m_grace(std::clamp<qint64>(services.graceMsecs, 0, linkGraceMsecs))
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

QList<RunningApp> BrowserWatcher::runningBrowsers() const
{
    QList<RunningApp> instances;
    const QList<RunningApp> running = m_s.workspace.runningApps();
    for (const BrowserInfo &browser : browsers()) {
        for (const RunningApp &app : running) {
            if (app.id == browser.bundleID)
                instances << app;
        }
    }
    return instances;
}

QList<BrowserWatcher::Target> BrowserWatcher::linkedProfiles(const QList<RunningApp> &instances) const
{
    // A link speaks for the instance its browser's main process is part of;
    // which browser that is, the workspace tells by what the process runs,
    // not the host by what it calls itself.
    QList<std::pair<RunningApp, quint64>> linked;
    for (const BrowserExtensions::Profile &profile : m_s.extensions.profiles()) {
        if (profile.pid == 0)
            continue;
        if (const auto instance = m_s.workspace.instanceOf(profile.pid, profile.startTime))
            linked.append({*instance, profile.link});
    }
    // In the order of the browsers.
    QList<Target> targets;
    for (const RunningApp &running : instances) {
        for (const auto &[instance, link] : std::as_const(linked)) {
            if (running.pid == instance.pid && running.startTime == instance.startTime)
                targets << Target{running, link};
        }
    }
    return targets;
}

void BrowserWatcher::tick()
{
    // Once blocking ends, the tabs sent away come back.
    const bool blocking = m_s.status.blocking();
    if (m_wasBlocking && !blocking)
        m_s.extensions.release();
    m_wasBlocking = blocking;
    if (m_busy)
        return;
    const QStringList domains = blocking ? blockedDomains() : QStringList();
    const QList<RunningApp> instances = domains.isEmpty() ? QList<RunningApp>() : runningBrowsers();
    if (instances.isEmpty()) {
        // Wherever no scan is made, a browser may quit and start again
        // unseen: the time it has gone unread starts afresh.
        m_unreadSince.clear();
        return;
    }

    const QUrl page = BlockedRedirect::page(m_s.network.isOnline(), m_s.status.server());
    const QString redirect = BlockedRedirect::prefix(page, m_s.status.progress(), m_s.status.otherGoal(),
                                                     m_s.status.activeSprint(), m_s.clock.now());
    m_busy = true;
    scanNext(linkedProfiles(instances), domains, redirect, {});
}

// One profile at a time, in order, as the extensions answer.
void BrowserWatcher::scanNext(QList<Target> targets, QStringList domains, QString redirect, QList<Result> done)
{
    if (targets.isEmpty()) {
        complete(runningBrowsers(), done);
        return;
    }
    const Target target = targets.takeFirst();
    QPointer<BrowserWatcher> self(this);
    m_s.extensions.scan(target.link, domains, redirect,
                        [self, target, targets, domains, redirect, done](BrowserExtensions::Scan scan) mutable {
                            if (!self)
                                return;
                            done << Result{target.instance, resultOf(scan), scan.windows};
                            self->scanNext(targets, domains, redirect, done);
                        });
}

bool BrowserWatcher::unread(const RunningApp &instance, QHash<InstanceKey, QDateTime> &unreadSince)
{
    // Asked once, for the day: shown how to add the extension. Still unread
    // when its allowance is over, it counts as refused, or leaving the
    // extension out would get round the block. A browser that has just
    // started has not linked yet, though it may have the extension, and a
    // window just opened is reported at the next scan: an instance is asked
    // only if it stays unread.
    if (!m_s.access.wasAsked(instance)) {
        const InstanceKey key{instance.pid, instance.startTime};
        const QDateTime now = m_s.clock.now();
        const QDateTime since = m_unreadSince.value(key, now);
        unreadSince.insert(key, since);
        if (since.msecsTo(now) < m_grace)
            return false;
        m_s.access.ask(instance);
    }
    return m_s.access.hasRefused(instance);
}

void BrowserWatcher::complete(const QList<RunningApp> &instances, const QList<Result> &results)
{
    m_busy = false;
    QList<RunningApp> unreadable = m_blocker ? m_blocker->permissionBlocked() : QList<RunningApp>();
    auto isSame = [](const RunningApp &a, const RunningApp &b) { return a.pid == b.pid && a.startTime == b.startTime; };
    auto setUnreadable = [&](const RunningApp &instance, bool on) {
        unreadable.removeIf([&](const RunningApp &app) { return isSame(app, instance); });
        if (on)
            unreadable << instance;
    };
    bool anyRefused = false;
    int redirected = 0;
    QHash<InstanceKey, QDateTime> unreadSince;
    for (const RunningApp &instance : instances) {
        bool linked = false, cannotRead = false, failed = false, counted = true;
        int reported = 0;
        for (const Result &r : results) {
            if (!isSame(r.instance, instance))
                continue;
            switch (r.scan.kind) {
            case ScanResult::Kind::Redirected:
                linked = true;
                redirected += r.scan.count;
                if (r.windows < 0)
                    counted = false;
                reported += std::max(0, r.windows);
                break;
            case ScanResult::Kind::Denied:
                cannotRead = true;
                break;
            case ScanResult::Kind::NotAsked:
                break;
            case ScanResult::Kind::Failed:
                failed = true;
                break;
            }
        }
        if (cannotRead) {
            setUnreadable(instance, true);
            anyRefused = true;
            continue;
        }
        if (failed) {
            // Tried again on the next tick; a fault of the bridge says
            // nothing about the extension.
            const InstanceKey key{instance.pid, instance.startTime};
            if (m_unreadSince.contains(key))
                unreadSince.insert(key, m_unreadSince.value(key));
            continue;
        }
        // Windows on the screen that no linked profile reports are another
        // profile's, a Guest's, or of a profile whose extension is off.
        const std::optional<int> shown = linked && counted ? m_s.workspace.browserWindows(instance) : std::nullopt;
        const bool read = linked && (!shown || *shown <= reported);
        if (read) {
            setUnreadable(instance, false);
            continue;
        }
        if (unread(instance, unreadSince)) {
            setUnreadable(instance, true);
            anyRefused = true;
        }
    }
    // Instances that have ended are no one's to close.
    unreadable.removeIf([&](const RunningApp &app) {
        return std::none_of(instances.cbegin(), instances.cend(), [&](const RunningApp &i) { return isSame(i, app); });
    });
    m_unreadSince = unreadSince;
    if (m_blocker) {
        m_blocker->setPermissionBlocked(unreadable);
        if (anyRefused)
            m_blocker->sweep();
    }
    if (redirected > 0)
        m_s.status.requestCheck(false);
}
