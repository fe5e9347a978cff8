#pragma once

#include "ChromiumSession.h"
#include "LoopbackPages.h"

#include "platform/linux/browser/BrowserBridge.h"

#include <QTemporaryDir>

#include <memory>

// The whole browser bridge for real, in one test process: the app's end
// (BrowserBridge) on a private runtime folder, a headless Chromium with the
// extension, the native host that Chromium starts between them, and pages on
// a loopback server. HOME and the XDG folders point into a temporary folder.
class ChromiumBridge {
public:
    static inline const QString browser = QStringLiteral("org.chromium.Chromium");

    explicit ChromiumBridge(int scanTimeoutMs = 3000);
    ~ChromiumBridge();

    // Starts everything and, with the extension, waits (bounded) until it
    // is linked.
    bool start(bool withExtension = true);
    QString errorString() const { return m_error; }

    BrowserBridge &bridge() { return *m_bridge; }
    ChromiumSession &chromium() { return *m_chromium; }
    LoopbackPages &pages() { return m_pages; }

    // A new app end on the same socket, as after the app restarted.
    void restartApp();
    void stopApp() { m_bridge.reset(); }
    // Starts Chromium again, with or without the extension; the extension
    // allowed into incognito windows or not (then it links as unable to
    // read); the first window an incognito one or not.
    bool restartChromium(bool withExtension, bool incognitoAccess = true, bool incognitoWindow = false);

    // Scans Chromium and waits for the answer; nothing when none came
    // within `waitMs` (the bridge's own bound is shorter).
    std::optional<BrowserExtensions::Scan> scan(const QStringList &domains, const QString &redirect,
                                                int waitMs = 10000);
    // Waits (bounded) until the tab shows `url`.
    bool waitForUrl(const QString &tab, const QString &url, int ms = 5000);

private:
    QTemporaryDir m_home;
    int m_scanTimeoutMs;
    LoopbackPages m_pages;
    std::unique_ptr<BrowserBridge> m_bridge;
    std::unique_ptr<ChromiumSession> m_chromium;
    QString m_error;
};
