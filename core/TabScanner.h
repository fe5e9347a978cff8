#pragma once

#include <QString>
#include <QStringList>

// The outcome of scanning one browser's tabs.
struct ScanResult {
    enum class Kind {
        Redirected, // `count` tabs now show the blocked page (0 or more)
        Denied,     // Inkfence may not read this browser's tabs
        NotAsked,   // nobody has let Inkfence in yet
        Failed,     // anything else; tried again on the next tick
    };
    Kind kind = Kind::Failed;
    int count = 0;
    bool operator==(const ScanResult &) const = default;
};

// The AppleScript that points every tab of a browser whose host is blocked
// at the blocked page. It is the record of what a scan does: the extension
// that scans on Linux applies the same host rule to the same three inputs.
namespace TabScanner {

// `domains` are normalized (a-z, digits, dots and hyphens only), so they
// need no escaping; `redirect` ends in "&site=", and the tab's host follows.
QString script(const QString &app, const QStringList &domains, const QString &redirect);

} // namespace TabScanner
