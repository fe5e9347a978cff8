#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class QSocketNotifier;
struct wl_display;

// Follows which window a wlroots compositor (sway, labwc, Wayfire, …)
// makes active, through its foreign-toplevel manager, over a Wayland
// connection of its own. The compositor tells a window's app id, never its
// process: the workspace finds the running instances of that id. Without
// the manager (GNOME, KWin, Weston) it stays idle; a compositor that goes
// away leaves it idle for good.
class WlrToplevels final : public QObject {
    Q_OBJECT
public:
    // `display` as in $WAYLAND_DISPLAY: a socket name or path.
    explicit WlrToplevels(const QByteArray &display, QObject *parent = nullptr);
    ~WlrToplevels() override;
    WlrToplevels(const WlrToplevels &) = delete;
    WlrToplevels &operator=(const WlrToplevels &) = delete;

    // Connected, and the compositor offers the manager.
    bool isConnected() const { return m_display != nullptr; }

Q_SIGNALS:
    // A window became the active one; `appId` is what it calls itself.
    void activated(const QString &appId);

private:
    struct Toplevel;
    struct Listeners;
    struct Globals;

    void readEvents();
    void drop();

    wl_display *m_display = nullptr;
    std::unique_ptr<Globals> m_globals;
    QSocketNotifier *m_notifier = nullptr;
};
