/*
 * Finds when the next check may run: the latest of now, the last attempt plus 15 seconds, and the
 * moment recordTooSoon has set. canCheck and nextBackgroundCheck both go through earliest, so
 * neither can get ahead of those limits.
 */
#include "CheckSchedule.h"

#include "DayKey.h"

#include <algorithm>
#include <cmath>

QDateTime addingSeconds(const QDateTime &instant, double seconds)
{
    constexpr double limit = 3.2e12; // about 100,000 years
    // llround has no usable result for NaN or infinity, so they are settled first: plus infinity
    // becomes the limit, NaN and minus infinity become 0.
    const double clamped = std::isfinite(seconds) ? std::clamp(seconds, -limit, limit) : (seconds > 0 ? limit : 0);
    return instant.addMSecs(static_cast<qint64>(std::llround(clamped * 1000.0)));
}

QDateTime CheckSchedule::earliest(const QDateTime &now) const
{
    QDateTime result = now;
    if (lastAttempt)
        result = std::max(result, addingSeconds(*lastAttempt, minInterval));
    if (notBefore)
        result = std::max(result, *notBefore);
    return result;
}

bool CheckSchedule::canCheck(const QDateTime &at) const
{
    return earliest(at) <= at;
}

void CheckSchedule::recordAttempt(const QDateTime &at)
{
    lastAttempt = at;
}

void CheckSchedule::recordTooSoon(double retryAfter, const QDateTime &at)
{
    notBefore = addingSeconds(at, retryAfter);
}

QDateTime CheckSchedule::nextBackgroundCheck(bool goalMet, const QDateTime &now, const QTimeZone &zone) const
{
    const QDateTime candidate = goalMet ? addingSeconds(DayKey::nextMidnight(now, zone), afterMidnight)
                                        : addingSeconds(now, backgroundInterval);
    return std::max(candidate, earliest(now));
}
