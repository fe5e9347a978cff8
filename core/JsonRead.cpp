#include "JsonRead.h"

#include <cmath>

namespace JsonRead {

std::optional<qint64> integer(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    constexpr double limit = 9007199254740992.0; // 2^53
    const double d = value.toDouble();
    if (!std::isfinite(d) || std::floor(d) != d || std::fabs(d) > limit)
        return std::nullopt;
    return static_cast<qint64>(d);
}

std::optional<QString> string(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<bool> boolean(const QJsonValue &value)
{
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

} // namespace JsonRead

namespace ReferenceDate {

namespace {
constexpr qint64 referenceMSecs = 978307200000; // 2001-01-01T00:00:00Z
constexpr double limitSeconds = 3.2e12;         // about 100,000 years
} // namespace

double secondsSince(const QDateTime &instant)
{
    return static_cast<double>(instant.toMSecsSinceEpoch() - referenceMSecs) / 1000.0;
}

std::optional<QDateTime> fromSeconds(double seconds)
{
    if (!std::isfinite(seconds) || std::fabs(seconds) > limitSeconds)
        return std::nullopt;
    const auto msecs = static_cast<qint64>(std::llround(seconds * 1000.0));
    return QDateTime::fromMSecsSinceEpoch(msecs + referenceMSecs, Qt::UTC);
}

} // namespace ReferenceDate
