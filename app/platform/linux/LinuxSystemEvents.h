#pragma once

#include "platform/SystemEvents.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class QSocketNotifier;
class QTimer;

// Wake from sleep: logind's PrepareForSleep(false) when a system bus is
// there, otherwise a jump of boot time over monotonic time (the gap grows
// only while the machine sleeps). Clock changes: a realtime timerfd that the
// kernel cancels whenever the wall clock is set. Zone changes: timedated's
// Timezone property, and the zone file (/etc/localtime) being replaced or
// rewritten.
class LinuxSystemEvents final : public SystemEvents {
    Q_OBJECT
public:
    explicit LinuxSystemEvents(QObject *parent = nullptr);
    // Watches `zoneFile` in place of /etc/localtime.
    explicit LinuxSystemEvents(const QString &zoneFile, QObject *parent = nullptr);
    ~LinuxSystemEvents() override;

    bool watchesLogind() const { return m_logind; }

private Q_SLOTS:
    void prepareForSleep(bool sleeping);
    void timedatePropertiesChanged(const QString &interface, const QVariantMap &changed,
                                   const QStringList &invalidated);

private:
    void armClockWatch();
    void clockWatchFired();
    void pollSleepGap();
    void watchZoneFile();
    void zoneFolderChanged();
    QByteArray zoneFileState() const;

    bool m_logind = false;
    int m_clockFd = -1;
    QSocketNotifier *m_clockNotifier = nullptr;
    QTimer *m_sleepPoll = nullptr;
    qint64 m_sleepGapMs = 0;
    QString m_zoneFile;
    QByteArray m_zoneFileState;
    int m_zoneFd = -1;
    QSocketNotifier *m_zoneNotifier = nullptr;
};
