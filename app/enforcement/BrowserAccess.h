#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

class BrowserExtensions;
class Clock;
class Workspace;

// Whether Inkfence can read a browser's tabs, through the Inkfence extension
// in that browser, and the one way to ask for it: showing the browser a page
// on how to add the extension. One instance lasts the whole run, since the
// browsers asked are remembered for that long.
class BrowserAccess {
public:
    enum class State {
        Allowed,      // the extension is connected and reads tabs
        Denied,       // connected but may not read tabs, or asked and still without it a minute later
        NotAsked,     // running without the extension, not yet asked or still inside that minute
        NotRunning,   // installed, not running
        NotInstalled, // no desktop entry
    };

    struct Services {
        Workspace &workspace;
        BrowserExtensions &extensions;
        const Clock &clock;
    };

    // How long an asked browser may run without the extension before it
    // counts as refused; otherwise leaving the extension out would be a way
    // around the block.
    static constexpr qint64 answerMsecs = 60 * 1000;

    explicit BrowserAccess(Services services);

    // With `ask`, a running browser not yet asked in this run is shown the
    // extension's help page.
    State state(const QString &browserId, bool ask);
    bool wasAsked(const QString &browserId) const;
    // Shows the help page again; what `ask` does the first time.
    void showHelp(const QString &browserId);

private:
    Services m_s;
    QHash<QString, QDateTime> m_askedAt;
};
