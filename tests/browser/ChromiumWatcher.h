#pragma once

#include "BlockerFixture.h"
#include "ChromiumBridge.h"
#include "enforcement/BrowserAccess.h"
#include "enforcement/BrowserWatcher.h"
#include "platform/NetworkStatus.h"

#include <QDeadlineTimer>
#include <QTest>

#include <memory>

// A network that is always up, for the tests that are not about it.
struct OnlineNetwork final : NetworkStatus {
    bool isOnline() const override { return true; }
};

// The app's browser watcher on the real bridge: a headless Chromium with the
// extension, reached through the real host, and the blocker fixture's world
// around it (manual clock, virtual scheduler, recording panel, a fake
// workspace in which that Chromium runs, a fake service that counts 120 of
// 500 words), on the network status given.
class ChromiumWatcher {
public:
    explicit ChromiumWatcher(const NetworkStatus &network)
        : m_network(network)
    {
    }

    // Starts Chromium and the bridge; blocking from then on, with no site
    // listed yet.
    bool start()
    {
        if (!world.start())
            return false;
        b.workspace.installed = {DesktopApp{ChromiumBridge::browser, QStringLiteral("Chromium"), {}, {}}};
        follow();
        b.blockToday({});
        b.f.signInWithCounts(120, 0);
        access = std::make_unique<BrowserAccess>(
            BrowserAccess::Services{b.workspace, world.bridge(), b.f.clock});
        watcher = std::make_unique<BrowserWatcher>(BrowserWatcher::Services{
            *b.f.status, b.f.config, b.workspace, world.bridge(), *access, m_network, b.f.clock});
        watcher->setBlocker(b.blocker.get());
        return true;
    }

    // The workspace lists the Chromium that runs now, as the real one would
    // after a restart.
    void follow() { b.workspace.running = {world.instance(QStringLiteral("Chromium"), world.chromium().pid())}; }

    void blockSites(const QStringList &domains)
    {
        b.f.config.update([&domains](Config &c) { c.blockedDomains = domains; });
    }

    // A tick, and the event loop run until its batch is done: false when it
    // is still out after `ms`.
    bool tickAndWait(int ms = 10000)
    {
        follow();
        watcher->tick();
        const QDeadlineTimer deadline(ms);
        while (watcher->isBusy() && !deadline.hasExpired())
            QTest::qWait(10);
        return !watcher->isBusy();
    }

    // What the app would do about a browser it cannot read: ask, deny,
    // warn, close. None of it should follow from a fault of the bridge.
    bool nothingHeldAgainstChromium()
    {
        return b.workspace.opened.isEmpty() && !access->wasAsked(world.instance(QStringLiteral("Chromium"), world.chromium().pid()))
               && b.blocker->permissionBlocked().isEmpty() && b.warnings().isEmpty() && b.nothingEnded();
    }

    // A new tab on `url`, once Chromium shows it loaded; its id.
    QString open(const QString &url)
    {
        const std::optional<QString> id = world.chromium().open(url);
        if (!id)
            return {};
        for (int waited = 0; waited < 10000; waited += 20) {
            const std::optional<ChromiumSession::Tab> tab = world.chromium().tab(*id);
            if (tab && tab->title.startsWith(QLatin1String("page ")))
                return *id;
            QTest::qWait(20);
        }
        return {};
    }
    QString urlOf(const QString &id)
    {
        const std::optional<ChromiumSession::Tab> tab = world.chromium().tab(id);
        return tab ? tab->url : QString();
    }

    BlockerFixture b;
    ChromiumBridge world;
    std::unique_ptr<BrowserAccess> access;
    std::unique_ptr<BrowserWatcher> watcher;

private:
    const NetworkStatus &m_network;
};
