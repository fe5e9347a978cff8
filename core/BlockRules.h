#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct BrowserInfo {
    QString bundleID;
    QString name;
    bool operator==(const BrowserInfo &) const = default;
};

// The one set of rules for what may be blocked and how a typed website is
// understood, shared by every window and by enforcement.
namespace BlockRules {

const QList<BrowserInfo> &scannableBrowsers();
const QList<BrowserInfo> &knownBrowsers();
// Hosts that are never blocked because the user writes there.
const QStringList &protectedHosts();
QString everyBrowserWarning();

QString normalizeDomain(const QString &typed);
bool domainCovers(const QString &domain, const QString &host);
std::optional<QString> refusalForDomain(const QString &domain);
// Asked when an app is listed: by its id and by the name its entry has then.
std::optional<QString> refusalForApp(const QString &bundleID, const QString &name);
// Inkfence and its helpers, which are never ended whatever the lists say.
bool isInkfence(const QString &bundleID);
bool isBrowser(const QString &bundleID);
bool isScannableBrowser(const QString &bundleID);
bool blocksEveryBrowser(const QStringList &blockedApps, const QStringList &installedBrowsers);

} // namespace BlockRules
