#pragma once

#include "EventWait.h"
#include "LoopbackPages.h"

#include "platform/linux/browser/BrowserBridge.h"

#include <QTemporaryDir>

#include <memory>
#include <optional>

// The app's end of the browser bridge for real, in one test process: a
// BrowserBridge on a private runtime folder and pages on a loopback server.
// HOME and the XDG folders point into a temporary folder, where the browser
// a test starts and the native host it starts live too.
class BridgeHome {
public:
    BridgeHome(QString browser, int scanTimeoutMs);

    QString errorString() const { return m_error; }
    BrowserBridge &bridge() { return *m_bridge; }
    LoopbackPages &pages() { return m_pages; }

    // A new app end on the same socket, as after the app restarted.
    void restartApp();
    void stopApp() { m_bridge.reset(); }

    // Scans the browser and waits for the answer; nothing when none came
    // within `waitMs` (the bridge's own bound is shorter).
    std::optional<BrowserExtensions::Scan> scan(const QStringList &domains, const QString &redirect,
                                                int waitMs = 10000);

    // The newest link of the test's browser: one profile runs in it. 0 for
    // none.
    quint64 link() const;

    // The test's browser as the workspace would list it: its main process
    // `pid`, with that process's start time.
    RunningApp instance(const QString &name, qint64 pid) const;

protected:
    // The temporary home is there, the pages listen and the app's end too.
    bool startApp();
    // Waits (bounded) until the browser's link is `link`.
    bool waitForLink(BrowserExtensions::Link link, int ms);

    QString m_error;

private:
    QString m_browser;
    QTemporaryDir m_home;
    int m_scanTimeoutMs;
    LoopbackPages m_pages;
    std::unique_ptr<BrowserBridge> m_bridge;
};
