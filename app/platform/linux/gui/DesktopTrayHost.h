#pragma once

#include "platform/TrayHost.h"

#include <QDBusConnection>

class StatusNotifierWatch;
class XEmbedTrayWatch;

// The trays Qt's tray icon can use: a StatusNotifierItem host on the session
// bus, and on Qt's xcb platform an XEmbed tray as well.
class DesktopTrayHost final : public TrayHost {
    Q_OBJECT
public:
    DesktopTrayHost(QDBusConnection bus, bool xembed, QObject *parent = nullptr);

    bool exists() const override;

private:
    void seen();

    StatusNotifierWatch *m_statusNotifier = nullptr;
    XEmbedTrayWatch *m_xembed = nullptr;
    bool m_announced = false;
};
