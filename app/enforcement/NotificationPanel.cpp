/*
 * Shows each notice as a desktop notification and closes it when its time is up, using one timer
 * and a running notice number.
 */
#include "enforcement/NotificationPanel.h"

#include "platform/Notifications.h"

#include <QPointer>

#include <cmath>

NotificationPanel::NotificationPanel(Notifications &notifications, Scheduler &scheduler, QObject *parent)
    : QObject(parent)
    , m_notifications(notifications)
    , m_scheduler(scheduler)
{
}

NotificationPanel::~NotificationPanel()
{
    m_scheduler.cancel(m_hide);
}

QString NotificationPanel::body(const PanelContent &content)
{
    if (!content.detail)
        return content.subtitle;
    return content.subtitle + QStringLiteral("\n\n") + *content.detail;
}

void NotificationPanel::show(const PanelContent &content, double durationSeconds)
{
    const int number = ++m_notice;
    // Capped at a million seconds, since 1,000,000,000 ms still fits the int passed below;
    // infinite, NaN, zero or negative durations become 0.
    const qint64 msecs =
        std::isfinite(durationSeconds) && durationSeconds > 0 ? std::llround(std::min(durationSeconds, 1e6) * 1000.0) : 0;
    const auto urgency = content.countdown ? Notifications::Urgency::Critical : Notifications::Urgency::Normal;
    m_notifications.show(content.title, body(content), urgency, int(msecs));
    m_scheduler.cancel(m_hide);
    // The number is compared when the timer fires, so an older notice's timer can't close a newer
    // one.
    m_hide = m_scheduler.after(msecs, [self = QPointer(this), number] {
        if (self && self->m_notice == number)
            self->m_notifications.close();
    });
}
