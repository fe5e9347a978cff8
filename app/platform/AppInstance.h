#pragma once

#include <QObject>
#include <QStringList>

// One Inkfence per user. The process that claims it runs; a later one hands
// its URLs (a sign-in callback carries a token) to the running one and
// exits, and a later one without URLs asks it to show itself. The running
// one also takes the URLs and activations the desktop sends it.
class AppInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        Primary,     // this process is the one that runs
        AnotherRuns, // a live Inkfence holds the claim
        Failed,      // neither could be found out; see errorString()
    };

    using QObject::QObject;

    // Before the application object exists; needs no event loop.
    virtual Claim claim() = 0;
    // Why the claim failed, as one sentence.
    virtual QString errorString() const = 0;
    // From a later process: true once the running instance took the URLs;
    // none asks it to show itself.
    virtual bool forward(const QStringList &urls) = 0;
    // Starts taking URLs, once the application object exists; false when
    // no way in could be opened (Inkfence still runs).
    virtual bool listen() = 0;

Q_SIGNALS:
    void urlsReceived(const QStringList &urls);
    // Started again without an address, from the app menu or a command
    // line: the user wants to see Inkfence.
    void activated();
};
