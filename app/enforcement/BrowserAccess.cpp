/*
 * Works out whether a browser's tabs can be read by ruling out one case after another: not
 * installed, linked through the extension, not running, and last how long ago it was asked. The
 * times of asking stay in m_askedAt, so state() asks a browser once per instance.
 */
#include "enforcement/BrowserAccess.h"

#include "platform/BrowserExtensions.h"
#include "platform/Workspace.h"
#include "time/Clock.h"

#include <algorithm>

BrowserAccess::BrowserAccess(Services services)
    : m_s(services)
{
}

BrowserAccess::State BrowserAccess::state(const QString &browserId, bool ask)
{
    if (!m_s.workspace.desktopApp(browserId))
        return State::NotInstalled;
    switch (m_s.extensions.link(browserId)) {
    case BrowserExtensions::Link::Reading:
        return State::Allowed;
    case BrowserExtensions::Link::CannotRead:
        return State::Denied;
    case BrowserExtensions::Link::None:
        break;
    }
    // Checked before asking, because opening the help page could otherwise start a closed browser.
    const QList<RunningApp> running = m_s.workspace.runningApps();
    if (std::none_of(running.begin(), running.end(), [&](const RunningApp &app) { return app.id == browserId; }))
        return State::NotRunning;
    if (ask && !wasAsked(browserId)) {
        m_askedAt.insert(browserId, m_s.clock.now());
        showHelp(browserId);
    }
    // A browser asked just above has waited about 0 ms and is still NotAsked; from 60,000 ms on it
    // is Denied, unless a link has answered first.
    const auto asked = m_askedAt.constFind(browserId);
    if (asked != m_askedAt.cend() && asked->msecsTo(m_s.clock.now()) >= answerMsecs)
        return State::Denied;
    return State::NotAsked;
}

bool BrowserAccess::wasAsked(const QString &browserId) const
{
    return m_askedAt.contains(browserId);
}

void BrowserAccess::showHelp(const QString &browserId)
{
    // A browser that will not start shows up as not running at the next look.
    m_s.workspace.open(browserId, {m_s.extensions.helpPage(browserId).toString()});
}
