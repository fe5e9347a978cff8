#pragma once

#include "platform/Workspace.h"

#include <QDateTime>
#include <QHash>
#include <QString>

class BrowserExtensions;
class Clock;
class KeptState;

// Whether Inkfence can read a browser's tabs, through the Inkfence extension
// in that browser, and the one way to ask for it: showing the browser a page
// on how to add the extension. One instance lasts the whole run. What the
// settings show is per browser; what the block asks is per running browser
// instance, and who was asked is kept for the day, by browser and profile,
// so that starting Inkfence again gives no new allowance.
class BrowserAccess {
public:
    enum class State {
        Allowed,      // the extension is connected and reads tabs
        Denied,       // connected but may not read tabs, or asked and still without it a minute later
        NotAsked,     // running without the extension, not yet asked or still inside that minute
        NotRunning,   // installed, not running
        NotInstalled, // no desktop entry
    };

    // How long an asked browser may run without the extension before it
    // counts as refused; otherwise leaving the extension out would be a way
    // around the block.
    static constexpr qint64 answerMsecs = 60 * 1000;

    struct Services {
        Workspace &workspace;
        BrowserExtensions &extensions;
        const Clock &clock;
        // Where today's asked browsers are kept; empty: in memory only.
        QString askedFile = {};
        // The allowance; never more than answerMsecs (shorter for tests).
        qint64 allowanceMsecs = answerMsecs;
        // Has a copy of the file kept; may be null.
        KeptState *kept = nullptr;
    };

    explicit BrowserAccess(Services services);

    // With `ask`, a running browser not yet asked in this run is shown the
    // extension's help page.
    State state(const QString &browserId, bool ask);
    bool wasAsked(const QString &browserId) const;
    // Shows the help page again; what `ask` does the first time.
    void showHelp(const QString &browserId);

    // A running instance that Inkfence can't read: whether its profile has
    // been asked today, asking it (the help page opens in it where it can),
    // and whether its allowance is over.
    bool wasAsked(const RunningApp &instance);
    void ask(const RunningApp &instance);
    bool hasRefused(const RunningApp &instance);

    qint64 allowanceMsecs() const { return m_allowance; }

private:
    QString keyOf(const RunningApp &instance) const;
    // Today's record, read afresh when the day has changed.
    QHash<QString, QDateTime> &today();
    void save() const;

    Services m_s;
    qint64 m_allowance;
    QHash<QString, QDateTime> m_askedAt;
    QString m_day;
    QHash<QString, QDateTime> m_instancesAsked; // by browser and profile, today's
};
