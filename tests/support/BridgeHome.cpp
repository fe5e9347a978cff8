/*
 * Points the process environment at a temporary home and runs the app's end of the browser bridge
 * there. The constructor prepares the folders and variables, startApp() then brings up the pages
 * and the bridge, and the waits run the event loop so that the bridge can work meanwhile. Failures
 * end up in m_error.
 */
#include "BridgeHome.h"

#include "platform/linux/workspace/ProcFs.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

BridgeHome::BridgeHome(QString browser, int scanTimeoutMs)
    : m_browser(std::move(browser))
    , m_scanTimeoutMs(scanTimeoutMs)
{
    const QString home = m_home.path();
    for (const QString &folder : {u"/runtime"_s, u"/.config"_s, u"/.local/share"_s, u"/.cache"_s})
        QDir().mkpath(home + folder);
    QFile::setPermissions(home + u"/runtime"_s,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Child processes inherit these variables, so they must be set before a browser is started.
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home + u"/runtime"_s));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + u"/.config"_s));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + u"/.local/share"_s));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home + u"/.cache"_s));
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

void BridgeHome::restartApp()
{
    // The assignment destroys the previous bridge before listen() is called on the new one.
    m_bridge = std::make_unique<BrowserBridge>(BrowserBridge::Options{
        m_home.filePath(u"runtime/app/com.quillstreak.inkfence"_s), QStringLiteral(INKFENCE_EXTENSION_DIR),
        m_home.filePath(u".local/share/Inkfence/help"_s), m_scanTimeoutMs});
    if (!m_bridge->listen())
        m_error = u"the bridge cannot listen"_s;
}

bool BridgeHome::startApp()
{
    if (!m_home.isValid() || !m_pages.listen()) {
        m_error = u"no home or no loopback server"_s;
        return false;
    }
    restartApp();
    return m_error.isEmpty();
}

bool BridgeHome::waitForLink(BrowserExtensions::Link link, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (m_bridge->link(m_browser) != link && !deadline.hasExpired())
        spinEvents(20);
    // Asked again after the loop, so a link that changes during the last spin still counts.
    return m_bridge->link(m_browser) == link;
}

std::optional<BrowserExtensions::Scan> BridgeHome::scan(const QStringList &domains, const QString &redirect,
                                                        int waitMs)
{
    // Shared: an answer may still come after this has given up.
    auto answer = std::make_shared<std::optional<BrowserExtensions::Scan>>();
    m_bridge->scan(link(), domains, redirect, [answer](BrowserExtensions::Scan scan) { *answer = scan; });
    const QDeadlineTimer deadline(waitMs);
    while (!*answer && !deadline.hasExpired())
        spinEvents(5);
    return *answer;
}

RunningApp BridgeHome::instance(const QString &name, qint64 pid) const
{
    // A pid that cannot be read gives start time 0.
    const auto stat = ProcFs::stat(u"/proc"_s, pid);
    return RunningApp{m_browser, name, pid, stat ? stat->startTime : 0};
}

quint64 BridgeHome::link() const
{
    // The last match in the bridge's list wins; link numbers are not compared. Matches 3 and then
    // 5 give 5.
    quint64 newest = 0;
    for (const BrowserExtensions::Profile &profile : m_bridge->profiles()) {
        if (profile.browserId == m_browser)
            newest = profile.link;
    }
    return newest;
}
