#include "FirefoxBridge.h"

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

FirefoxBridge::FirefoxBridge(int scanTimeoutMs)
    : m_scanTimeoutMs(scanTimeoutMs)
{
    // The test, Firefox and the host all live in the temporary home; Firefox
    // finds the host's manifest under it.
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

FirefoxBridge::~FirefoxBridge()
{
    if (m_firefox)
        m_firefox->quit();
}

bool FirefoxBridge::start()
{
    if (!m_home.isValid() || !m_pages.listen()) {
        m_error = u"no home or no loopback server"_s;
        return false;
    }
    m_bridge = std::make_unique<BrowserBridge>(BrowserBridge::Options{
        m_home.filePath(u"runtime/app/com.quillstreak.inkfence"_s), QStringLiteral(INKFENCE_EXTENSION_DIR),
        m_home.filePath(u".local/share/Inkfence/help"_s), m_scanTimeoutMs});
    if (!m_bridge->listen()) {
        m_error = u"the bridge cannot listen"_s;
        return false;
    }
    return true;
}

bool FirefoxBridge::startFirefox(bool privateAccess, bool privateOnly)
{
    if (m_firefox)
        m_firefox->quit();
    // The old host's goodbye comes before the new one's hello.
    const QDeadlineTimer gone(10000);
    while (m_bridge->link(browser) != BrowserExtensions::Link::None && !gone.hasExpired())
        spin(20);
    m_firefox = std::make_unique<FirefoxSession>(FirefoxSession::Options{
        QStringLiteral(INKFENCE_EXTENSION_DIR), QStringLiteral(INKFENCE_HOST), privateAccess, privateOnly});
    if (!m_firefox->start()) {
        m_error = m_firefox->errorString();
        return false;
    }
    // Firefox starts its extensions a little after its first window.
    const QDeadlineTimer deadline(30000);
    while (m_bridge->link(browser) == BrowserExtensions::Link::None && !deadline.hasExpired())
        spin(20);
    if (m_bridge->link(browser) == BrowserExtensions::Link::None) {
        m_error = u"the extension did not link"_s;
        return false;
    }
    return true;
}

std::optional<BrowserExtensions::Scan> FirefoxBridge::scan(const QStringList &domains, const QString &redirect,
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

bool FirefoxBridge::waitForUrl(const QString &tab, const QString &url, int ms)
{
    const QDeadlineTimer deadline(ms);
    for (;;) {
        const std::optional<FirefoxSession::Tab> now = m_firefox->tab(tab);
        if (now && now->url == url)
            return true;
        if (deadline.hasExpired())
            return false;
        spin(20);
    }
}
