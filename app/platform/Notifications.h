#pragma once

#include <QString>

// The desktop's own notifications: where notices go when no window of ours
// can float above the others (a native Wayland session).
class Notifications {
public:
    enum class Urgency { Normal, Critical };

    virtual ~Notifications() = default;

    // Shows a notice in place of the one shown last, for `timeoutMs` unless
    // the desktop keeps it longer (critical notices often stay until
    // dismissed).
    virtual void show(const QString &title, const QString &body, Urgency urgency, int timeoutMs) = 0;
    // Takes the notice shown last away, if it is still there.
    virtual void close() = 0;
};
