/*
 * Holds timers in a map by id and fires them only when a test moves the manual clock through
 * advance() or advanceTo(); nothing waits in real time. Delays count from the clock's present
 * reading. The clock moves in steps, one due time after another, so an action does not run before
 * its due time and may itself add or cancel timers.
 */
#pragma once

#include "ManualClock.h"
#include "time/Scheduler.h"

#include <map>
#include <optional>
#include <utility>

// Fires due timers, in order, as the manual clock is moved forward.
class VirtualScheduler final : public Scheduler {
public:
    explicit VirtualScheduler(ManualClock &clock)
        : m_clock(clock)
    {
    }

    TimerId at(const QDateTime &when, std::function<void()> action) override
    {
        return add(when, 0, std::move(action));
    }
    TimerId after(qint64 msecs, std::function<void()> action) override
    {
        return add(m_clock.now().addMSecs(msecs), 0, std::move(action));
    }
    TimerId every(qint64 msecs, std::function<void()> action) override
    {
        // A repeat of 0 would mark a one-shot timer in advanceTo(), so the interval is at least 1
        // ms. The first due time uses msecs as given.
        return add(m_clock.now().addMSecs(msecs), std::max<qint64>(msecs, 1), std::move(action));
    }
    void cancel(TimerId id) override { m_timers.erase(id); }

    // Moves the clock to `target`, stopping at each due timer to fire it.
    void advanceTo(const QDateTime &target)
    {
        for (;;) {
            auto next = m_timers.end();
            for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
                // Only a strictly earlier time replaces the choice. The map runs in id order, so
                // of timers due at the same moment the one added first fires first.
                if (it->second.due <= target && (next == m_timers.end() || it->second.due < next->second.due))
                    next = it;
            }
            if (next == m_timers.end())
                break;
            Timer timer = next->second;
            // An overdue timer fires at the present time; the clock is not set back for it.
            if (timer.due > m_clock.now())
                m_clock.set(timer.due);
            // The entry is settled before the action runs, because the action may cancel its own
            // timer. With every(10) at time 0, advance(25) fires at 10 and 20, leaves 30 as the
            // next due time and ends at 25.
            if (timer.repeat > 0)
                next->second.due = timer.due.addMSecs(timer.repeat);
            else
                m_timers.erase(next);
            timer.action();
        }
        if (target > m_clock.now())
            m_clock.set(target);
    }
    void advance(qint64 msecs) { advanceTo(m_clock.now().addMSecs(msecs)); }

    bool isArmed(TimerId id) const { return m_timers.count(id) > 0; }
    std::optional<QDateTime> dueOf(TimerId id) const
    {
        const auto it = m_timers.find(id);
        return it == m_timers.end() ? std::nullopt : std::optional(it->second.due);
    }
    std::size_t armedCount() const { return m_timers.size(); }

private:
    struct Timer {
        QDateTime due;
        qint64 repeat = 0;
        std::function<void()> action;
    };
    TimerId add(const QDateTime &due, qint64 repeat, std::function<void()> action)
    {
        const TimerId id = m_nextId++;
        m_timers.emplace(id, Timer{due, repeat, std::move(action)});
        return id;
    }

    ManualClock &m_clock;
    TimerId m_nextId = 1;
    std::map<TimerId, Timer> m_timers;
};
