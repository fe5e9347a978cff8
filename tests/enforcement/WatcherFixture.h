/*
 * Puts a browser watcher on top of the blocker fixture's world, so a test can drive the watcher's
 * ticks and see the result at the blocker and the workspace. The fake extensions, the network
 * switch and the access record all stand between the two.
 */
#pragma once

#include "BlockerFixture.h"
#include "FakeBrowserExtensions.h"
#include "enforcement/BrowserAccess.h"
#include "enforcement/BrowserWatcher.h"
#include "platform/NetworkStatus.h"

namespace Browsers {
inline const RunningApp chrome{QStringLiteral("com.google.Chrome"), QStringLiteral("Google Chrome"), 6100, 900};
inline const RunningApp chromium{QStringLiteral("org.chromium.Chromium"), QStringLiteral("Chromium"), 6200, 910};
} // namespace Browsers

struct FakeNetworkStatus final : NetworkStatus {
    bool isOnline() const override { return online; }
    bool online = true;
};

// A browser watcher in the blocker fixture's world, with fake extensions,
// both browsers installed.
struct WatcherFixture {
    WatcherFixture()
    {
        b.workspace.installed = {DesktopApp{Browsers::chrome.id, Browsers::chrome.name, {}, {}},
                                 DesktopApp{Browsers::chromium.id, Browsers::chromium.name, {}, {}}};
        // The watcher gets a raw pointer. `b.warnOn()` replaces the blocker, so a test that calls
        // it must call `setBlocker` again.
        watcher.setBlocker(b.blocker.get());
    }

    // Blocking with these sites listed and these browsers running.
    void blockSites(const QStringList &domains, const QList<RunningApp> &running)
    {
        b.blockToday({});
        b.f.config.update([&domains](Config &c) { c.blockedDomains = domains; });
        b.workspace.running = running;
    }

    // Order matters: each member is built from references to those above it, and destroyed before
    // them.
    BlockerFixture b;
    FakeBrowserExtensions extensions{&b.workspace};
    FakeNetworkStatus network;
    BrowserAccess access{BrowserAccess::Services{b.workspace, extensions, b.f.clock}};
    BrowserWatcher watcher{BrowserWatcher::Services{*b.f.status, b.f.config, b.workspace, extensions, access,
                                                    network, b.f.clock}};
};
