#include "time/QtScheduler.h"

#include "time/Clock.h"

#include <QTimer>

#include <algorithm>
#include <limits>

QtScheduler::QtScheduler(const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
{
}

QtScheduler::~QtScheduler()
{
    // The timers have no parent object, so nothing else would delete them.
    qDeleteAll(m_timers);
}

Scheduler::TimerId QtScheduler::at(const QDateTime &when, std::function<void()> action)
{
    // A moment already past gives 0, so its action still runs from the event loop, not inside this
    // call.
    return start(std::max<qint64>(m_clock.now().msecsTo(when), 0), false, std::move(action));
}

Scheduler::TimerId QtScheduler::after(qint64 msecs, std::function<void()> action)
{
    return start(msecs, false, std::move(action));
}

Scheduler::TimerId QtScheduler::every(qint64 msecs, std::function<void()> action)
{
    return start(msecs, true, std::move(action));
}

void QtScheduler::cancel(TimerId id)
{
    // take gives null for an id no longer held. deleteLater is needed because the cancel may come
    // from inside this timer's own timeout.
    if (QTimer *timer = m_timers.take(id))
        timer->deleteLater();
}

Scheduler::TimerId QtScheduler::start(qint64 msecs, bool repeat, std::function<void()> action)
{
    const TimerId id = m_nextId++;
    auto *timer = new QTimer;
    // A repeating tick may come a few ms early or late, which lets the event
    // loop wake once for ticks that fall due together (Qt aligns coarse
    // timers on round boundaries); a single wait is kept to the ms.
    timer->setTimerType(repeat ? Qt::CoarseTimer : Qt::PreciseTimer);
    timer->setSingleShot(!repeat);
    // QTimer takes an int; a longer wait simply fires early and re-checks
    // through its owner's own logic (nothing of ours waits that long).
    timer->setInterval(static_cast<int>(std::clamp<qint64>(msecs, 0, std::numeric_limits<int>::max())));
    connect(timer, &QTimer::timeout, this, [this, id, repeat, action = std::move(action)] {
        if (!repeat)
            cancel(id);
        action();
    });
    m_timers.insert(id, timer);
    timer->start();
    return id;
}
