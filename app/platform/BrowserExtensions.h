#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

// The Inkfence extension inside each browser: whether it is there and may
// read tabs, and the one thing it does, pointing tabs on blocked hosts at
// the blocked page. The app side of the browser bridge implements it.
class BrowserExtensions : public QObject {
    Q_OBJECT
public:
    enum class Link {
        None,       // no extension of that browser is connected
        Reading,    // connected, and may read and redirect every tab
        CannotRead, // connected, but says it may not read tabs
    };

    // The outcome of one scan of one browser.
    struct Scan {
        enum class Outcome {
            Redirected,   // `count` tabs were pointed at the blocked page (0 or more)
            NotConnected, // no extension of that browser is connected
            CannotRead,   // the extension may not read tabs
            Failed,       // no answer in time, a broken connection, or an answer that makes no sense
        };
        Outcome outcome = Outcome::Failed;
        int count = 0;
        bool operator==(const Scan &) const = default;
    };

    // Marks a redirect that goes to the copy of the blocked page inside the
    // extension: the extension puts its own address in place of it.
    static constexpr char localPagePrefix[] = "inkfence-extension:";

    using QObject::QObject;

    virtual Link link(const QString &browserId) const = 0;
    // Every tab of the browser whose host is a blocked domain or below one
    // (host between "://" and the next "/", cut at ":", any letter case; no
    // "://", never blocked) is set to `redirect` followed by its host.
    // `done` runs once, on this thread, within a bounded time.
    virtual void scan(const QString &browserId, const QStringList &domains, const QString &redirect,
                      std::function<void(Scan)> done) = 0;
    // A page on this computer showing how to add the extension to that
    // browser, to open in it.
    virtual QUrl helpPage(const QString &browserId) const = 0;

Q_SIGNALS:
    void linkChanged(const QString &browserId);
};
