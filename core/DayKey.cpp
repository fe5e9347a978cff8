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

namespace {

// Where clocks go back across midnight (Havana: 01:00 back to 00:00), 00:00
// happens twice and the day begins at the first; startOfDay() gives the
// second. Tries the offsets in force a day either side and keeps the earliest
// instant that really reads 00:00.
QDateTime earliestStart(const QDate &day, const QDateTime &start, const QTimeZone &zone)
{
    const qint64 wallMSecs = QDateTime(day, QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    QDateTime best = start.toUTC();
    for (const qint64 probe : {-86400, 86400}) {
        const int offset = zone.offsetFromUtc(start.addSecs(probe));
        const QDateTime candidate = QDateTime::fromMSecsSinceEpoch(wallMSecs - qint64(offset) * 1000, Qt::UTC);
        if (candidate < best && zone.offsetFromUtc(candidate) == offset)
            best = candidate;
    }
    return best;
}

} // namespace

QDateTime nextMidnight(const QDateTime &after, const QTimeZone &zone)
{
    const QDate today = after.toTimeZone(zone).date();
    // startOfDay() copes with zones whose midnight falls in a DST gap.
    const QDate tomorrow = today.isValid() ? today.addDays(1) : QDate();
    const QDateTime next = tomorrow.isValid() ? tomorrow.startOfDay(zone) : QDateTime();
    if (!next.isValid())
        return after.addSecs(86400);
    return earliestStart(tomorrow, next, zone);
}

} // namespace DayKey
