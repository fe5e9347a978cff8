#pragma once

#include "FirefoxSession.h"
#include "LoopbackPages.h"

#include "platform/linux/browser/BrowserBridge.h"

#include <QTemporaryDir>

#include <memory>

// The whole browser bridge for real with Firefox, in one test process: the
// app's end (BrowserBridge) on a private runtime folder, a headless Firefox
// ESR with the extension, the native host that Firefox starts between them,
// and pages on a loopback server. HOME and the XDG folders point into a
// temporary folder.
class FirefoxBridge {
public:
    static inline const QString browser = QStringLiteral("org.mozilla.firefox");

    explicit FirefoxBridge(int scanTimeoutMs = 3000);
    ~FirefoxBridge();

    // Starts the app's end and the loopback pages.
    bool start();
    // Starts Firefox (again) with the extension and its host, the extension
    // let into private windows or not, every window private or not, and
    // waits (bounded) until the extension has said what it may read.
    bool startFirefox(bool privateAccess, bool privateOnly = false);
    QString errorString() const { return m_error; }

    BrowserBridge &bridge() { return *m_bridge; }
    FirefoxSession &firefox() { return *m_firefox; }
    LoopbackPages &pages() { return m_pages; }

    // Scans Firefox and waits for the answer; nothing when none came within
    // `waitMs` (the bridge's own bound is shorter).
    std::optional<BrowserExtensions::Scan> scan(const QStringList &domains, const QString &redirect,
                                                int waitMs = 10000);
    // Waits (bounded) until the tab shows `url`.
    bool waitForUrl(const QString &tab, const QString &url, int ms = 10000);

private:
    QTemporaryDir m_home;
    int m_scanTimeoutMs;
    LoopbackPages m_pages;
    std::unique_ptr<BrowserBridge> m_bridge;
    std::unique_ptr<FirefoxSession> m_firefox;
    QString m_error;
};
