#include "platform/linux/workspace/AppAliases.h"

#include <QHash>

namespace AppAliases {

namespace {

struct Alias {
    const char *from;
    const char *to;
};

// Distribution package names first, then Flatpak ids (Flathub's), then what
// else a vendor ships under. Snap desktop ids ("<snap>_<app>") are folded
// onto the package name below.
constexpr Alias table[] = {
    {"chromium", "org.chromium.Chromium"},
    {"chromium-browser", "org.chromium.Chromium"},

    {"google-chrome", "com.google.Chrome"},
    {"google-chrome-stable", "com.google.Chrome"},

    {"firefox", "org.mozilla.firefox"},
    {"firefox-esr", "org.mozilla.firefox"},

    {"brave-browser", "com.brave.Browser"},
    {"brave", "com.brave.Browser"},

    {"microsoft-edge", "com.microsoft.edgemac"},
    {"microsoft-edge-stable", "com.microsoft.edgemac"},
    {"com.microsoft.Edge", "com.microsoft.edgemac"},

    {"vivaldi-stable", "com.vivaldi.Vivaldi"},
    {"vivaldi", "com.vivaldi.Vivaldi"},

    {"opera", "com.operasoftware.Opera"},
    {"com.opera.Opera", "com.operasoftware.Opera"},

    {"steam", "com.valvesoftware.steam"},
    {"com.valvesoftware.Steam", "com.valvesoftware.steam"},

    {"discord", "com.hnc.Discord"},
    {"com.discordapp.Discord", "com.hnc.Discord"},

    {"slack", "com.tinyspeck.slackmacgap"},
    {"com.slack.Slack", "com.tinyspeck.slackmacgap"},

    {"telegram-desktop", "org.telegram.desktop"},
    {"telegramdesktop", "org.telegram.desktop"},

    {"signal-desktop", "org.signal.Signal"},

    {"thunderbird", "org.mozilla.Thunderbird"},
    {"org.mozilla.thunderbird", "org.mozilla.Thunderbird"},
    {"net.thunderbird.Thunderbird", "org.mozilla.Thunderbird"},

    {"spotify", "com.spotify.Client"},
    {"spotify-client", "com.spotify.Client"},
};

const QHash<QString, QString> &aliases()
{
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> m;
        for (const Alias &a : table)
            m.insert(QString::fromLatin1(a.from), QString::fromLatin1(a.to));
        return m;
    }();
    return map;
}

} // namespace

QString canonical(const QString &id)
{
    if (const auto it = aliases().constFind(id); it != aliases().cend())
        return *it;
    // Snap names the desktop entry of app <a> of snap <s> "<s>_<a>"; the main
    // app of a snap carries the snap's own name, which is the package name.
    const qsizetype underscore = id.indexOf(QLatin1Char('_'));
    if (underscore > 0 && id.lastIndexOf(QLatin1Char('_')) == underscore) {
        const QString snap = id.left(underscore);
        if (id.mid(underscore + 1) == snap)
            return canonical(snap);
    }
    return id;
}

} // namespace AppAliases
