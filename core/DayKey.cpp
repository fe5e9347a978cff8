#include "DayKey.h"

namespace DayKey {

QString of(const QDateTime &date, const QTimeZone &zone)
{
    const QDate d = date.toTimeZone(zone).date();
    const int year = d.isValid() ? d.year() : 0;
    const int month = d.isValid() ? d.month() : 0;
    const int day = d.isValid() ? d.day() : 0;
    return QStringLiteral("%1%2%3")
        .arg(year, 4, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(day, 2, 10, QLatin1Char('0'));
}

QDateTime nextMidnight(const QDateTime &after, const QTimeZone &zone)
{
    const QDate today = after.toTimeZone(zone).date();
    // startOfDay() copes with zones whose midnight falls in a DST gap.
    const QDateTime next = today.isValid() ? today.addDays(1).startOfDay(zone) : QDateTime();
    if (!next.isValid())
        return after.addSecs(86400);
    return next.toUTC();
}

} // namespace DayKey
