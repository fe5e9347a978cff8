#pragma once

#include "platform/SystemEvents.h"

class QSocketNotifier;
class QTimer;

// Wake from sleep: logind's PrepareForSleep(false) when a system bus is
// there, otherwise a jump of boot time over monotonic time (the gap grows
// only while the machine sleeps). Clock changes: a realtime timerfd that the
// kernel cancels whenever the wall clock is set.
class LinuxSystemEvents final : public SystemEvents {
    Q_OBJECT
public:
    explicit LinuxSystemEvents(QObject *parent = nullptr);
    ~LinuxSystemEvents() override;

    bool watchesLogind() const { return m_logind; }

private Q_SLOTS:
    void prepareForSleep(bool sleeping);

private:
    void armClockWatch();
    void clockWatchFired();
    void pollSleepGap();

    bool m_logind = false;
    int m_clockFd = -1;
    QSocketNotifier *m_clockNotifier = nullptr;
    QTimer *m_sleepPoll = nullptr;
    qint64 m_sleepGapMs = 0;
};
