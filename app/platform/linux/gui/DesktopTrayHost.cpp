/*
 * Joins the two tray watches into one answer and emits appeared() at most once, for the first tray
 * seen after construction.
 */
#include "platform/linux/gui/DesktopTrayHost.h"

#include "platform/linux/desktop/StatusNotifierWatch.h"
#include "platform/linux/gui/XEmbedTrayWatch.h"

DesktopTrayHost::DesktopTrayHost(QDBusConnection bus, bool xembed, QObject *parent)
    : TrayHost(parent)
    , m_statusNotifier(new StatusNotifierWatch(std::move(bus), this))
{
    connect(m_statusNotifier, &StatusNotifierWatch::hostAppeared, this, &DesktopTrayHost::seen);
    if (xembed) {
        m_xembed = new XEmbedTrayWatch({}, this);
        connect(m_xembed, &XEmbedTrayWatch::trayAppeared, this, &DesktopTrayHost::seen);
    }
    // XEmbedTrayWatch can find its tray inside its own constructor, before the connection above is
    // made. exists() catches that case, and no signal follows.
    m_announced = exists();
}

bool DesktopTrayHost::exists() const
{
    return m_statusNotifier->hostExists() || (m_xembed && m_xembed->trayExists());
}

void DesktopTrayHost::seen()
{
    if (m_announced)
        return;
    m_announced = true;
    Q_EMIT appeared();
}
