#pragma once

#include "time/Clock.h"

// A clock that only moves when a test moves it, in any time zone.
class ManualClock final : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2025, 1, 14), QTime(12, 0), Qt::UTC),
                         QTimeZone zone = QTimeZone("UTC"))
        : m_now(start.toUTC())
        , m_zone(std::move(zone))
    {
    }

    QDateTime now() const override { return m_now; }
    QTimeZone timeZone() const override { return m_zone; }

    void set(const QDateTime &instant) { m_now = instant.toUTC(); }
    void advance(qint64 msecs) { m_now = m_now.addMSecs(msecs); }
    void setTimeZone(const QTimeZone &zone) { m_zone = zone; }

private:
    QDateTime m_now;
    QTimeZone m_zone;
};
