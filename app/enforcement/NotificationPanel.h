#pragma once

#include "enforcement/PanelContent.h"
#include "time/Scheduler.h"

#include <QObject>

class Notifications;

// The warning panel's notices as desktop notifications, where no window of
// ours can float above the others. The texts are the card's: its title, and
// its subtitle with any detail under it. An app's warning (a notice with a
// countdown) is critical; it is taken away when its display time is over,
// unless a newer notice has taken its place. Quitting the app stays the
// blocker's part, as with the panel.
class NotificationPanel final : public QObject, public PanelPresenter {
    Q_OBJECT
public:
    NotificationPanel(Notifications &notifications, Scheduler &scheduler, QObject *parent = nullptr);
    ~NotificationPanel() override;

    void show(const PanelContent &content, double durationSeconds) override;

    // The notification's body for this notice.
    static QString body(const PanelContent &content);

private:
    Notifications &m_notifications;
    Scheduler &m_scheduler;
    int m_notice = 0;
    Scheduler::TimerId m_hide = Scheduler::noTimer;
};
