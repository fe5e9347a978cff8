#pragma once

#include "DailyGoal.h"
#include "Sprint.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The texts of the status item and its menu, built from plain values.
namespace MenuText {

// "120 / 500 words today · then 20 minutes"
QString todayLine(const GoalStage &stage, Count goal, Count minutesGoal);

// "Sprint: 24:59 left", "Sprint: 30 of 200 words", …; empty without a sprint.
QString sprintStatus(const std::optional<Sprint> &sprint, Count todayWords, Count todayMinutes, const QDateTime &now);

// "in 12s", "in 3m", "at 14:05"
QString whenText(const QDateTime &when, const QDateTime &now, const QTimeZone &zone);

// "Refreshing in 12s…", "Refresh Now · next in 3m" or "Refresh Now".
QString refreshTitle(const std::optional<QDateTime> &deferredUntil, const std::optional<QDateTime> &timerFire,
                     const QDateTime &now, const QTimeZone &zone);

QString quitTitle(bool blocking);

// "Update 0.2.0 available after session", "Update available: 0.2.0…",
// "Check for updates after session" or "Check for Updates…".
QString updateTitle(bool blocking, const std::optional<QString> &availableVersion);

// Seconds from `now` to `when`, rounded up.
qint64 secondsUntil(const QDateTime &when, const QDateTime &now);

} // namespace MenuText

// What the status item shows: a symbol name and a short text.
struct StatusTitle {
    QString symbol;
    QString text;
    bool operator==(const StatusTitle &) const = default;
};
