#pragma once

#include "DayKey.h"

#include <QByteArray>
#include <QDateTime>
#include <QMutex>
#include <QString>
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

// The zone is the one the zone file names when asked (unless TZ fixes it):
// Qt 6.4 keeps the first zone it read from a file that is a copy rather than
// a link, so a zone set while the app runs would never be seen.
class SystemClock final : public Clock {
public:
    explicit SystemClock(QString zoneFile = QStringLiteral("/etc/localtime"));

    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    QTimeZone timeZone() const override;

private:
    QString m_zoneFile;
    mutable QMutex m_mutex; // timeZone() is const: one clock may be asked from several threads
    mutable QByteArray m_seenFile;
    mutable QTimeZone m_seenZone;
};
