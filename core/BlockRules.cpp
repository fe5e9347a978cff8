/*
 * Decides what may be put on the block list and how a typed address becomes the domain that is
 * stored or compared. Typed text goes through normalizeDomain first, and refusalForDomain then
 * judges the result, with domainCovers as the shared test of whether a domain takes in a host.
 * Apps are judged by id and name in refusalForApp, and browsers by exact id against two fixed
 * lists. The functions keep no state beyond constant lists, each built on first use.
 */
#include "BlockRules.h"

#include "ServiceConfig.h"

#include <QTextBoundaryFinder>
#include <QUrl>

#include <algorithm>

namespace BlockRules {

const QList<BrowserInfo> &scannableBrowsers()
{
    // The browsers whose tabs the Inkfence extension reads on Linux.
    static const QList<BrowserInfo> list{
        {QStringLiteral("com.google.Chrome"), QStringLiteral("Google Chrome")},
        {QStringLiteral("org.chromium.Chromium"), QStringLiteral("Chromium")},
        {QStringLiteral("com.brave.Browser"), QStringLiteral("Brave Browser")},
        {QStringLiteral("com.microsoft.edgemac"), QStringLiteral("Microsoft Edge")},
        {QStringLiteral("com.vivaldi.Vivaldi"), QStringLiteral("Vivaldi")},
        {QStringLiteral("com.operasoftware.Opera"), QStringLiteral("Opera")},
        {QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox")},
    };
    return list;
}

const QList<BrowserInfo> &knownBrowsers()
{
    static const QList<BrowserInfo> list = [] {
        // Extends a copy, so the scannable list stays as it is and each id in it also counts as a
        // known browser.
        QList<BrowserInfo> all = scannableBrowsers();
        all += QList<BrowserInfo>{
            {QStringLiteral("io.gitlab.librewolf-community"), QStringLiteral("LibreWolf")},
            {QStringLiteral("org.gnome.Epiphany"), QStringLiteral("GNOME Web")},
            {QStringLiteral("org.kde.falkon"), QStringLiteral("Falkon")},
            {QStringLiteral("org.kde.konqueror"), QStringLiteral("Konqueror")},
        };
        return all;
    }();
    return list;
}

const QStringList &protectedHosts()
{
    static const QStringList hosts{
        QString::fromLatin1(ServiceConfig::productionStudioHost),
        QString::fromLatin1(ServiceConfig::productionWebDomain),
        QStringLiteral("www.") + QString::fromLatin1(ServiceConfig::productionWebDomain),
        QStringLiteral("localhost"),
    };
    return hosts;
}

QString everyBrowserWarning()
{
    return QStringLiteral(
        "That blocks every browser on this computer, so you won't be able to write in Quillstreak here "
        "until you've reached your goal. That's fine if you write somewhere else, like your phone. "
        "Otherwise, leave one browser open: Inkfence still closes the websites you chose inside it.");
}

namespace {

void keepBefore(QString &text, QLatin1String marker)
{
    const qsizetype at = text.indexOf(marker);
    if (at >= 0)
        text.truncate(at);
}

// Keeps whole user-perceived characters from the allowed set, so an accented
// letter written as a base letter plus a combining mark is dropped entirely.
QString keepDomainCharacters(const QString &text)
{
    // Lower case only: the caller must have lowered the text, or capitals would be dropped.
    static const QString allowed = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789.-");
    QString kept;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        // A length of one means a single UTF-16 unit; a base letter with a combining mark spans
        // two and is skipped whole.
        if (end - start == 1 && allowed.contains(text.at(start)))
            kept += text.at(start);
        start = end;
    }
    return kept;
}

} // namespace

QString normalizeDomain(const QString &typed)
{
    const QString text = typed.trimmed().toLower();
    // The host as a browser would take it from the address, by the URL
    // parser: no user name or password, port or path; international names
    // in their ASCII form, as browsers report hosts. A missing scheme is
    // read as http.
    const QUrl url(text.contains(QLatin1String("://")) ? text : QStringLiteral("http://") + text);
    QString host = url.isValid() ? url.host(QUrl::EncodeUnicode) : QString();
    if (host.isEmpty()) {
        // Not an address the parser takes (a space, a stray comma): what
        // stands where its host would, with the characters a domain can't
        // have dropped below.
        host = text;
        if (const qsizetype at = host.indexOf(QLatin1String("://")); at >= 0)
            host = host.mid(at + 3);
        // The order of the cuts matters. The scheme goes first, since its own colon and slashes
        // would otherwise end the text. The path goes before the "@" search, so that an "@" in a
        // path isn't taken for the end of a user name. The port goes last, because a password is
        // also set off by a colon: "me:pw@exa mple.com:80/x" leaves "exa mple.com".
        keepBefore(host, QLatin1String("/"));
        // Without an "@" the search gives -1, so this keeps the text from 0, unchanged.
        host = host.mid(host.lastIndexOf(QLatin1Char('@')) + 1);
        keepBefore(host, QLatin1String(":"));
        // Non-ASCII names must be converted before the character filter, which would turn
        // "bücher.de" into "bcher.de", a different site.
        const bool ascii = std::all_of(host.cbegin(), host.cend(), [](QChar c) { return c.unicode() < 0x80; });
        if (!ascii) {
            // A name with letters the ASCII form can't hold is no address.
            host = QString::fromLatin1(QUrl::toAce(host));
            if (host.isEmpty())
                return {};
        }
    }
    if (host.startsWith(QLatin1String("www.")))
        host.remove(0, 4);
    host = keepDomainCharacters(host);
    // Outer dots would defeat the exact comparison in domainCovers: "example.com." becomes
    // "example.com". Text of dots alone ends up empty, which refusalForDomain turns down.
    qsizetype first = 0;
    qsizetype last = host.size();
    while (first < last && host.at(first) == QLatin1Char('.'))
        ++first;
    while (last > first && host.at(last - 1) == QLatin1Char('.'))
        --last;
    return host.mid(first, last - first);
}

bool domainCovers(const QString &domain, const QString &host)
{
    // The added dot keeps matches on label borders: "example.com" covers "docs.example.com" but
    // not "notexample.com".
    return host == domain || host.endsWith(QLatin1Char('.') + domain);
}

std::optional<QString> refusalForDomain(const QString &domain)
{
    if (domain.isEmpty())
        return QStringLiteral("That isn't a website address.");
    // The typed domain is the covering side, so a parent of a protected host is refused as well.
    // This runs before the dot test so that "localhost" gets this reason instead of being called
    // incomplete.
    for (const QString &host : protectedHosts()) {
        if (domainCovers(domain, host))
            return QStringLiteral("%1 would block Quillstreak itself, where you write.").arg(domain);
    }
    if (!domain.contains(QLatin1Char('.')))
        return QStringLiteral("Enter a full site, like example.com.");
    // No value means the domain is accepted.
    return std::nullopt;
}

std::optional<QString> refusalForApp(const QString &bundleID, const QString &name)
{
    if (isInkfence(bundleID))
        return QStringLiteral("Inkfence can't block itself.");
    const QString lower = name.toLower();
    // The name is searched in lower case for either spelling, while the message shows it as it was
    // given.
    if (lower.contains(QLatin1String("quillstreak")) || lower.contains(QLatin1String("quill streak")))
        return QStringLiteral("%1 is where you write, so it's never blocked.").arg(name);
    return std::nullopt;
}

bool isInkfence(const QString &bundleID)
{
    // A prefix test, so longer ids such as "com.quillstreak.inkfence.helper" match too.
    return bundleID.startsWith(QLatin1String("com.quillstreak.inkfence"));
}

bool isBrowser(const QString &bundleID)
{
    const auto &list = knownBrowsers();
    return std::any_of(list.begin(), list.end(), [&](const BrowserInfo &b) { return b.bundleID == bundleID; });
}

bool isScannableBrowser(const QString &bundleID)
{
    const auto &list = scannableBrowsers();
    return std::any_of(list.begin(), list.end(), [&](const BrowserInfo &b) { return b.bundleID == bundleID; });
}

bool blocksEveryBrowser(const QStringList &blockedApps, const QStringList &installedBrowsers)
{
    // all_of is true for an empty list, which would report every browser blocked where none is
    // installed.
    if (installedBrowsers.isEmpty())
        return false;
    return std::all_of(installedBrowsers.begin(), installedBrowsers.end(),
                       [&](const QString &id) { return blockedApps.contains(id); });
}

} // namespace BlockRules
