#pragma once

#include "BridgeHome.h"
#include "ChromiumSession.h"

#include <memory>

// The whole browser bridge for real, in one test process: the app's end and
// the loopback pages (BridgeHome), a headless Chromium with the extension,
// and the native host that Chromium starts between them.
class ChromiumBridge : public BridgeHome {
public:
    static inline const QString browser = QStringLiteral("org.chromium.Chromium");

    explicit ChromiumBridge(int scanTimeoutMs = 3000);
    ~ChromiumBridge();

    // Starts everything and, with the extension, waits (bounded) until it
    // is linked.
    bool start(bool withExtension = true);

    ChromiumSession &chromium() { return *m_chromium; }

    // Starts Chromium again, with or without the extension; the extension
    // allowed into incognito windows or not (then it links as unable to
    // read); the first window an incognito one or not.
    bool restartChromium(bool withExtension, bool incognitoAccess = true, bool incognitoWindow = false);

    // Waits (bounded) until the tab shows `url`.
    bool waitForUrl(const QString &tab, const QString &url, int ms = 10000);

private:
    std::unique_ptr<ChromiumSession> m_chromium;
};
