#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

// A local calendar day named by eight digits (20250114). Keys are only ever
// compared for equality, never parsed back into dates.
namespace DayKey {

QString of(const QDateTime &date, const QTimeZone &zone);

// The first instant of the day after the one holding `after`, in `zone`.
// Calendar arithmetic, so days of 23 or 25 hours end at the real midnight.
QDateTime nextMidnight(const QDateTime &after, const QTimeZone &zone);

} // namespace DayKey
