/*
 * Keeps one Firefox session at a time linked to the app's end that BridgeHome runs. startFirefox()
 * ends any earlier session, waits for its link to drop, starts a new one and polls the link state
 * until the extension reports in. waitForUrl() reads the tab through the running session, so
 * startFirefox() has to come first.
 */
#include "FirefoxBridge.h"

#include <QDeadlineTimer>

using namespace Qt::StringLiterals;

FirefoxBridge::FirefoxBridge(int scanTimeoutMs)
    : BridgeHome(browser, scanTimeoutMs)
{
}

FirefoxBridge::~FirefoxBridge()
{
    // The base class part still exists here, so Firefox ends before the app's end does.
    if (m_firefox)
        m_firefox->quit();
}

bool FirefoxBridge::startFirefox(bool privateAccess, bool privateOnly)
{
    if (m_firefox)
        m_firefox->quit();
    // The old host's goodbye comes before the new one's hello.
    waitForLink(BrowserExtensions::Link::None, 10000);
    m_firefox = std::make_unique<FirefoxSession>(FirefoxSession::Options{
        QStringLiteral(INKFENCE_EXTENSION_DIR), QStringLiteral(INKFENCE_HOST), privateAccess, privateOnly});
    if (!m_firefox->start()) {
        m_error = m_firefox->errorString();
        return false;
    }
    // Firefox starts its extensions a little after its first window, later
    // on a loaded machine.
    const QDeadlineTimer deadline(60000);
    while (bridge().link(browser) == BrowserExtensions::Link::None && !deadline.hasExpired())
        spinEvents(20);
    if (bridge().link(browser) == BrowserExtensions::Link::None) {
        m_error = u"the extension did not link"_s;
        return false;
    }
    return true;
}

bool FirefoxBridge::waitForUrl(const QString &tab, const QString &url, int ms)
{
    const QDeadlineTimer deadline(ms);
    for (;;) {
        const std::optional<FirefoxSession::Tab> now = m_firefox->tab(tab);
        // Looked at before the deadline, so even an `ms` of 0 checks the tab once.
        if (now && now->url == url)
            return true;
        if (deadline.hasExpired())
            return false;
        spinEvents(20);
    }
}
