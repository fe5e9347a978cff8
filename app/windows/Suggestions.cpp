/*
 * Builds the lists of apps, browsers and websites that can be offered for blocking. apps() and
 * sites() are made on first use and handed out by reference for the rest of the run, while
 * browsers() is put together anew on each call because it depends on what the workspace finds.
 */
#include "windows/Suggestions.h"

#include "BlockRules.h"
#include "Config.h"
#include "platform/Workspace.h"

using namespace Qt::StringLiterals;

namespace Suggestions {

// Nothing is filtered here, so a caller that wants only installed apps has to check each id
// against the workspace.
const QList<SuggestedApp> &apps()
{
    // The ids are canonical ones: the workspace maps the desktop's own ids
    // (steam, com.discordapp.Discord, slack, …) onto them.
    static const QList<SuggestedApp> list{
        {u"com.valvesoftware.steam"_s, u"Steam"_s, std::nullopt},
        {u"net.battle.app"_s, u"Battle.net"_s, std::nullopt},
        {u"com.blizzard.worldofwarcraft"_s, u"World of Warcraft"_s, std::nullopt},
        {u"com.hnc.Discord"_s, u"Discord"_s, std::nullopt},
        {u"com.tinyspeck.slackmacgap"_s, u"Slack"_s, std::nullopt},
        {u"com.apple.MobileSMS"_s, u"Messages"_s, std::nullopt},
        {u"com.apple.mail"_s, u"Mail"_s, std::nullopt},
        {u"com.apple.TV"_s, u"TV"_s, std::nullopt},
        // Common on Linux desktops.
        {u"org.telegram.desktop"_s, u"Telegram"_s, std::nullopt},
        {u"org.signal.Signal"_s, u"Signal"_s, std::nullopt},
        {u"org.mozilla.Thunderbird"_s, u"Thunderbird"_s, std::nullopt},
        {u"com.spotify.Client"_s, u"Spotify"_s, std::nullopt},
    };
    return list;
}

QList<SuggestedApp> browsers(const Workspace &workspace)
{
    QList<SuggestedApp> list;
    for (const BrowserInfo &browser : BlockRules::knownBrowsers()) {
        if (!workspace.desktopApp(browser.bundleID))
            continue;
        // Stays empty for a browser that can be scanned, so only the others carry the warning.
        std::optional<QString> note;
        if (!BlockRules::isScannableBrowser(browser.bundleID))
            note = unreadableBrowserNote(browser.name);
        list << SuggestedApp{browser.bundleID, browser.name, note};
    }
    return list;
}

QString unreadableBrowserNote(const QString &name)
{
    return u"Inkfence can't see %1's tabs, so if you leave it open, blocked websites stay open in it."_s.arg(name);
}

const QStringList &sites()
{
    // Joined without a check for duplicates, so a site added here must not be among the defaults.
    static const QStringList list = Config::defaultBlockedDomains()
        + QStringList{u"tiktok.com"_s, u"netflix.com"_s, u"linkedin.com"_s};
    return list;
}

} // namespace Suggestions
