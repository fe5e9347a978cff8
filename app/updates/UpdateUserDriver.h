#pragma once

#include "ReleaseFeed.h"
#include "updates/Updater.h"

#include <QString>

#include <functional>

// What the update service shows to the user: its own window, in one state
// at a time. Each call replaces what the window showed before.
class UpdateUserDriver {
public:
    virtual ~UpdateUserDriver() = default;

    // Closing the window while it checks or downloads calls `cancel`.
    virtual void setCancel(std::function<void()> cancel) = 0;
    // A check on the user's command is running.
    virtual void showChecking() = 0;
    // Offers `release`; `reply` gets the user's choice once (closing the
    // window is Dismiss).
    virtual void showUpdateFound(const Release &release, const QString &runningVersion,
                                 std::function<void(UpdateChoice)> reply) = 0;
    virtual void showDownloadProgress(qint64 received, qint64 total) = 0;
    virtual void showInstalling() = 0;
    // A closing message with an OK button.
    virtual void showMessage(const QString &title, const QString &text, bool problem) = 0;
    virtual void dismiss() = 0;
};
