#include "JsonRead.h"

#include <QVariant>

#include <cmath>

namespace JsonRead {

std::optional<qint64> integer(const QJsonValue &value)
{
    // The parser keeps a whole number as a 64-bit integer; read as a double,
    // 2^53 + 1 would round to 2^53 and pass the limit.
    if (!value.isDouble() || value.toVariant().typeId() != QMetaType::LongLong)
        return std::nullopt;
    constexpr qint64 limit = qint64(1) << 53;
    const qint64 n = value.toInteger();
    if (n > limit || n < -limit)
        return std::nullopt;
    return n;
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
