#pragma once

#include "platform/Workspace.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

// The Inkfence extension inside each browser profile: whether it is there
// and may read tabs, and the one thing it does, pointing tabs on blocked
// hosts at the blocked page. A browser runs one extension per profile, so a
// running browser may have several links, or none. The app side of the
// browser bridge implements it.
class BrowserExtensions : public QObject {
    Q_OBJECT
public:
    enum class Link {
        None,       // no extension is connected
        Reading,    // connected, and may read and redirect every tab
        CannotRead, // connected, but says it may not read tabs
    };

    // The outcome of one scan of one profile.
    struct Scan {
        enum class Outcome {
            Redirected,   // `count` tabs were pointed at the blocked page (0 or more)
            NotConnected, // that extension is no longer connected
            CannotRead,   // the extension may not read tabs
            Failed,       // no answer in time, a broken connection, or an answer that makes no sense
        };
        Outcome outcome = Outcome::Failed;
        int count = 0;
        int windows = -1; // the profile's browser windows as it answered; -1 when it did not say
        bool operator==(const Scan &) const = default;
    };

    // One profile's extension, linked through a host its browser started.
    struct Profile {
        quint64 link = 0;  // names this link for scan(); never reused in a run
        QString browserId; // the browser, as its host named it; empty when it could not tell
        // The browser's main process: the host's parent, as checked on our
        // side. 0 when it could not be checked; such a link vouches for no
        // browser.
        qint64 pid = 0;
        quint64 startTime = 0;
        QString profile; // the extension's own id for its profile; empty until it says
        Link state = Link::None;
        int windows = -1; // the browser windows it last said it shows; -1 when unknown
        bool operator==(const Profile &) const = default;
    };

    // Marks a redirect that goes to the copy of the blocked page inside the
    // extension: the extension puts its own address in place of it.
    static constexpr char localPagePrefix[] = "inkfence-extension:";

    using QObject::QObject;

    // Every link, in the order they came.
    virtual QList<Profile> profiles() const = 0;
    // The best of a browser's links, by the hosts' word: what the settings
    // show of that browser.
    virtual Link link(const QString &browserId) const = 0;
    // Every tab of that profile whose host is a blocked domain or below one
    // (any letter case; addresses without "://" never blocked) is set to
    // `redirect` followed by its host. `done` runs once, on this thread,
    // within a bounded time.
    virtual void scan(quint64 link, const QStringList &domains, const QString &redirect,
                      std::function<void(Scan)> done) = 0;
    // Blocking is over: every linked extension sends the tabs it sent away
    // back where they were, and drops its rules.
    virtual void release() = 0;
    // A page on this computer showing how to add the extension to that
    // browser, to open in it.
    virtual QUrl helpPage(const QString &browserId) const = 0;
    // The profile a running browser instance's command line picks, as a
    // key to remember it by; empty for the browser's default.
    virtual QString profileOf(const RunningApp &instance) const = 0;
    // Opens the addresses in that running instance, in the profile it runs;
    // false where that can't be done.
    virtual bool openIn(const RunningApp &instance, const QStringList &urls) = 0;

Q_SIGNALS:
    // A link of that browser came, went or changed.
    void linkChanged(const QString &browserId);
};
