#pragma once

#include "BridgeHome.h"
#include "FirefoxSession.h"

#include <memory>

// The whole browser bridge for real with Firefox, in one test process: the
// app's end and the loopback pages (BridgeHome), a headless Firefox ESR with
// the extension, and the native host that Firefox starts between them;
// Firefox finds the host's manifest in the temporary home.
class FirefoxBridge : public BridgeHome {
public:
    static inline const QString browser = QStringLiteral("org.mozilla.firefox");

    explicit FirefoxBridge(int scanTimeoutMs = 3000);
    ~FirefoxBridge();

    // Starts the app's end and the loopback pages.
    bool start() { return startApp(); }
    // Starts Firefox (again) with the extension and its host, the extension
    // let into private windows or not, every window private or not, and
    // waits (bounded) until the extension has said what it may read.
    bool startFirefox(bool privateAccess, bool privateOnly = false);

    FirefoxSession &firefox() { return *m_firefox; }

    // Waits (bounded) until the tab shows `url`.
    bool waitForUrl(const QString &tab, const QString &url, int ms = 10000);

private:
    std::unique_ptr<FirefoxSession> m_firefox;
};
