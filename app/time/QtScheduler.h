/*
 * Implements Scheduler on Qt's event loop, with a hash from id to running timer as its only
 * record.
 */
#pragma once

#include "time/Scheduler.h"

#include <QHash>
#include <QObject>

class Clock;
class QTimer;

// Precise QTimers, so a 25-minute sprint ends on the second.
class QtScheduler final : public QObject, public Scheduler {
    Q_OBJECT
public:
    explicit QtScheduler(const Clock &clock, QObject *parent = nullptr);
    ~QtScheduler() override;

    TimerId at(const QDateTime &when, std::function<void()> action) override;
    TimerId after(qint64 msecs, std::function<void()> action) override;
    TimerId every(qint64 msecs, std::function<void()> action) override;
    void cancel(TimerId id) override;

private:
    TimerId start(qint64 msecs, bool repeat, std::function<void()> action);

    // Held by reference, so the clock has to outlive the scheduler.
    const Clock &m_clock;
    // Starts at 1 because 0 is noTimer.
    TimerId m_nextId = 1;
    QHash<TimerId, QTimer *> m_timers;
};
