#pragma once

#include <QDateTime>
#include <QTimeZone>

#include <optional>

// When the writing service may be asked again, and when the next unprompted
// check is due. Pure: it only compares the instants it is given.
struct CheckSchedule {
    static constexpr double minInterval = 15;
    static constexpr double backgroundInterval = 60;
    static constexpr double afterMidnight = 5;

    std::optional<QDateTime> lastAttempt;
    std::optional<QDateTime> notBefore;

    QDateTime earliest(const QDateTime &now) const;
    bool canCheck(const QDateTime &at) const;
    void recordAttempt(const QDateTime &at);
    void recordTooSoon(double retryAfter, const QDateTime &at);
    QDateTime nextBackgroundCheck(bool goalMet, const QDateTime &now, const QTimeZone &zone) const;

    bool operator==(const CheckSchedule &) const = default;
};

// `instant` plus `seconds`, saturating instead of overflowing for absurd delays.
QDateTime addingSeconds(const QDateTime &instant, double seconds);
