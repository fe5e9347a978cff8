#pragma once

#include <QDateTime>

#include <functional>

// One-shot and repeating timers, so tests can run days in milliseconds.
// Callbacks run on the thread that owns the scheduler (the main thread).
// A callback that may outlive its owner must guard itself (QPointer).
class Scheduler {
public:
    using TimerId = quint64;
    static constexpr TimerId noTimer = 0;

    virtual ~Scheduler() = default;
    virtual TimerId at(const QDateTime &when, std::function<void()> action) = 0;
    virtual TimerId after(qint64 msecs, std::function<void()> action) = 0;
    virtual TimerId every(qint64 msecs, std::function<void()> action) = 0;
    // Cancelling an unknown, fired or already cancelled timer does nothing.
    virtual void cancel(TimerId id) = 0;
};
