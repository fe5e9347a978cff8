#pragma once

#include "ReleaseFeed.h"

#include <QObject>
#include <QString>

#include <optional>

// Why an update stopped: a domain and code for the program, a sentence for people.
struct UpdateError {
    QString domain;
    int code = 0;
    QString description;
    bool operator==(const UpdateError &) const = default;
};

// What started a check.
enum class UpdateCheck { OnCommand, Scheduled };

// What the user chose in the update window.
enum class UpdateChoice { Install, Skip, Dismiss };

// The questions and news of an update service for the application that
// hosts it. Called on the main thread.
class UpdaterDelegate {
public:
    virtual ~UpdaterDelegate() = default;

    // About to go ahead with `release`, found by a check of either kind:
    // nothing to go ahead, or the error to stop with.
    virtual std::optional<UpdateError> mayProceed(const Release &release, UpdateCheck check) = 0;
    virtual void foundValidUpdate(const Release &release) = 0;
    virtual void foundNoUpdate() = 0;
    virtual void userChose(UpdateChoice choice, const Release &release) = 0;
    // Whether a scheduled find may be held back for the application to
    // offer in its own way; without that, it is shown at once.
    virtual bool supportsGentleReminders() const = 0;
    // Whether the service's window shows an update a scheduled check found.
    virtual bool shouldShowScheduledUpdate(const Release &release) = 0;
    // Whether the application may end now to finish installing.
    virtual bool mayRelaunch() = 0;
    virtual void aborted(const UpdateError &error) = 0;
};

// The self-update service: checks a feed on command and on its own
// schedule, shows its own window, downloads, verifies and installs.
class Updater : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts the schedule; the failure's own description when it can't.
    virtual std::optional<QString> start() = 0;
    // Whether a check may start now (none is running).
    virtual bool canCheck() const = 0;
    virtual bool automaticChecks() const = 0;
    virtual void setAutomaticChecks(bool on) = 0;
    // A check on the user's command; the service's window follows it.
    virtual void checkForUpdates() = 0;

Q_SIGNALS:
    void canCheckChanged(bool canCheck);
    void automaticChecksChanged(bool on);
};
