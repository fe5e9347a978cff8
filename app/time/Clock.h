#pragma once

#include "DayKey.h"

#include <QDateTime>
#include <QTimeZone>

// The one source of "now" and of the local time zone, so tests can run any
// day in any zone.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    virtual QTimeZone timeZone() const = 0;

    QString todayKey() const { return DayKey::of(now(), timeZone()); }
    QDate today() const { return now().toTimeZone(timeZone()).date(); }
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    QTimeZone timeZone() const override { return QTimeZone::systemTimeZone(); }
};
