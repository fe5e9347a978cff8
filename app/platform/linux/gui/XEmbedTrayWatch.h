#pragma once

#include <QByteArray>
#include <QObject>

#include <cstdint>

class QSocketNotifier;
struct xcb_connection_t;

// Whether an XEmbed system tray runs on the X screen: an owner of its
// _NET_SYSTEM_TRAY_S<n> selection, which is where Qt's xcb tray icon docks.
// Waits for the tray's MANAGER message on the root window over a connection
// of its own, which it drops once a tray is found: a tray that goes and
// comes back is Qt's to follow. Without an X server it finds nothing.
class XEmbedTrayWatch final : public QObject {
    Q_OBJECT
public:
    // `display` as in $DISPLAY; empty: $DISPLAY itself.
    explicit XEmbedTrayWatch(const QByteArray &display = {}, QObject *parent = nullptr);
    ~XEmbedTrayWatch() override;
    XEmbedTrayWatch(const XEmbedTrayWatch &) = delete;
    XEmbedTrayWatch &operator=(const XEmbedTrayWatch &) = delete;

    bool trayExists() const { return m_tray; }

Q_SIGNALS:
    void trayAppeared();

private:
    void readEvents();
    bool selectionOwned();
    void found();
    void drop();

    xcb_connection_t *m_connection = nullptr;
    QSocketNotifier *m_notifier = nullptr;
    std::uint32_t m_selection = 0;
    std::uint32_t m_manager = 0;
    bool m_tray = false;
};
