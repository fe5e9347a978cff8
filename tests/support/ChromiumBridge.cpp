/*
 * Brings up the app's end, then Chromium, and with the extension counts the setup as done when the
 * bridge itself reports the expected link. The app's end listens before Chromium starts, so the
 * native host has something to connect to. Incognito access is switched on after a first link has
 * been seen. A step that fails leaves its reason in m_error.
 */
#include "ChromiumBridge.h"

#include "platform/linux/browser/BridgePaths.h"

#include <QDeadlineTimer>

using namespace Qt::StringLiterals;

// The base class is built first, so a Chromium started later inherits the temporary HOME and XDG
// folders.
ChromiumBridge::ChromiumBridge(int scanTimeoutMs)
    : BridgeHome(browser, scanTimeoutMs)
{
}

// Runs before the base class is destroyed, so the bridge, the pages and the temporary home outlive
// Chromium.
ChromiumBridge::~ChromiumBridge()
{
    if (m_chromium)
        m_chromium->quit();
}

bool ChromiumBridge::start(bool withExtension)
{
    return startApp() && restartChromium(withExtension);
}

bool ChromiumBridge::restartChromium(bool withExtension, bool incognitoAccess, bool incognitoWindow)
{
    // This lets the old Chromium end on SIGTERM; its session's destructor, which runs at the
    // assignment below, would kill it.
    if (m_chromium)
        m_chromium->quit();
    m_chromium = std::make_unique<ChromiumSession>(ChromiumSession::Options{
        withExtension ? QStringLiteral(INKFENCE_EXTENSION_DIR) : QString(), QStringLiteral(INKFENCE_HOST),
        incognitoWindow});
    if (!m_chromium->start()) {
        m_error = m_chromium->errorString();
        return false;
    }
    if (!withExtension)
        return true;
    // An extension loaded from the command line starts kept out of
    // incognito windows, and says so.
    if (!waitForLink(BrowserExtensions::Link::CannotRead, 20000)) {
        m_error = u"the extension did not link"_s;
        return false;
    }
    // Without incognito access CannotRead is already the final state.
    if (!incognitoAccess)
        return true;
    if (!m_chromium->allowInIncognito(QLatin1StringView(BridgePaths::extensionId))) {
        m_error = u"Chromium refused Allow in Incognito"_s;
        return false;
    }
    // Chromium reloads the extension and starts its worker at the next
    // event it listens to, as a user's next tab would.
    if (const std::optional<QString> tab = m_chromium->open(u"about:blank"_s))
        m_chromium->close(*tab);
    if (!waitForLink(BrowserExtensions::Link::Reading, 20000)) {
        m_error = u"the extension did not link again with incognito access"_s;
        return false;
    }
    return true;
}

bool ChromiumBridge::waitForUrl(const QString &tab, const QString &url, int ms)
{
    const QDeadlineTimer deadline(ms);
    for (;;) {
        const std::optional<ChromiumSession::Tab> now = m_chromium->tab(tab);
        if (now && now->url == url)
            return true;
        if (deadline.hasExpired())
            return false;
        spinEvents(20);
    }
}
