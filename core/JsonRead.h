#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QString>

#include <optional>

// Strict readers for values decoded from JSON. Each yields nothing when the
// value has the wrong type, so a damaged file or reply can never turn into a
// half-read record.
namespace JsonRead {

// A whole number that a double represents exactly (|n| <= 2^53). Fractions,
// strings, booleans and null are refused.
std::optional<qint64> integer(const QJsonValue &value);

std::optional<QString> string(const QJsonValue &value);

std::optional<bool> boolean(const QJsonValue &value);

} // namespace JsonRead

// Instants are written as seconds since 00:00:00 UTC on 1 January 2001, with
// their fraction.
namespace ReferenceDate {

double secondsSince(const QDateTime &instant);

// Nothing for non-finite values and for values beyond the year ±100,000,
// which no real instant of ours can be.
std::optional<QDateTime> fromSeconds(double seconds);

} // namespace ReferenceDate
