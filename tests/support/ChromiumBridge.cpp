#include "ChromiumBridge.h"

#include "platform/linux/browser/BridgePaths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

ChromiumBridge::ChromiumBridge(int scanTimeoutMs)
    : m_scanTimeoutMs(scanTimeoutMs)
{
    // The test, Chromium and the host all live in the temporary home.
    const QString home = m_home.path();
    for (const QString &folder : {u"/runtime"_s, u"/.config"_s, u"/.local/share"_s, u"/.cache"_s})
        QDir().mkpath(home + folder);
    QFile::setPermissions(home + u"/runtime"_s,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home + u"/runtime"_s));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + u"/.config"_s));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + u"/.local/share"_s));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home + u"/.cache"_s));
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

ChromiumBridge::~ChromiumBridge()
{
    if (m_chromium)
        m_chromium->quit();
}

void ChromiumBridge::restartApp()
{
    m_bridge = std::make_unique<BrowserBridge>(BrowserBridge::Options{
        m_home.filePath(u"runtime/app/com.quillstreak.inkfence"_s), QStringLiteral(INKFENCE_EXTENSION_DIR),
        m_home.filePath(u".local/share/Inkfence/help"_s), m_scanTimeoutMs});
    if (!m_bridge->listen())
        m_error = u"the bridge cannot listen"_s;
}

bool ChromiumBridge::start(bool withExtension)
{
    if (!m_home.isValid() || !m_pages.listen()) {
        m_error = u"no home or no loopback server"_s;
        return false;
    }
    restartApp();
    return m_error.isEmpty() && restartChromium(withExtension);
}

bool ChromiumBridge::restartChromium(bool withExtension, bool incognitoAccess, bool incognitoWindow)
{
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
    const auto linkBecomes = [this](BrowserExtensions::Link link) {
        const QDeadlineTimer deadline(20000);
        while (m_bridge->link(browser) != link && !deadline.hasExpired())
            spin(20);
        return m_bridge->link(browser) == link;
    };
    if (!linkBecomes(BrowserExtensions::Link::CannotRead)) {
        m_error = u"the extension did not link"_s;
        return false;
    }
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
    if (!linkBecomes(BrowserExtensions::Link::Reading)) {
        m_error = u"the extension did not link again with incognito access"_s;
        return false;
    }
    return true;
}

std::optional<BrowserExtensions::Scan> ChromiumBridge::scan(const QStringList &domains, const QString &redirect,
                                                            int waitMs)
{
    // Shared: an answer may still come after this has given up.
    auto answer = std::make_shared<std::optional<BrowserExtensions::Scan>>();
    m_bridge->scan(browser, domains, redirect, [answer](BrowserExtensions::Scan scan) { *answer = scan; });
    const QDeadlineTimer deadline(waitMs);
    while (!*answer && !deadline.hasExpired())
        spin(5);
    return *answer;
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
        spin(20);
    }
}
