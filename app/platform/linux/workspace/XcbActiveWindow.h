#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>

#include <cstdint>
#include <optional>

class QSocketNotifier;
struct xcb_connection_t;

// Follows which window the X server's window manager makes active
// (_NET_ACTIVE_WINDOW on the root window) over a connection of its own, so
// it works whatever Qt's platform plugin is, XWayland included. A window
// becomes the process that made it through the X-Resource extension, else
// its _NET_WM_PID. Windows that are none (0) or no longer managed (not in
// _NET_CLIENT_LIST) are passed over. Without an X server it stays idle; a
// server that goes away leaves it idle for good. It also counts the browser
// windows each process shows, over the same connection.
class XcbActiveWindow final : public QObject {
    Q_OBJECT
public:
    // `display` as in $DISPLAY; empty: $DISPLAY itself.
    explicit XcbActiveWindow(const QByteArray &display = {}, QObject *parent = nullptr);
    ~XcbActiveWindow() override;
    XcbActiveWindow(const XcbActiveWindow &) = delete;
    XcbActiveWindow &operator=(const XcbActiveWindow &) = delete;

    bool isConnected() const { return m_connection != nullptr; }
    // How many changes of the active window have been read, passed over or
    // not: lets a test know its change has been seen.
    int changesRead() const { return m_changesRead; }

    // The main browser windows on the screen by the process that made
    // each: managed top-level windows of the normal type, transient for
    // none, in the "browser" role (as Chromium and Firefox name theirs).
    // Nothing without a window manager's client list to read them from.
    std::optional<QHash<qint64, int>> browserWindowsByPid();

Q_SIGNALS:
    void activated(qint64 pid);
    void disconnected();

private:
    void readEvents();
    void activeWindowChanged();
    std::optional<qint64> pidOf(std::uint32_t window);
    bool isManaged(std::uint32_t window);
    void drop();

    xcb_connection_t *m_connection = nullptr;
    QSocketNotifier *m_notifier = nullptr;
    std::uint32_t m_root = 0;
    std::uint32_t m_activeWindowAtom = 0;
    std::uint32_t m_clientListAtom = 0;
    std::uint32_t m_wmPidAtom = 0;
    std::uint32_t m_roleAtom = 0;
    std::uint32_t m_typeAtom = 0;
    std::uint32_t m_normalTypeAtom = 0;
    bool m_resources = false; // X-Resource 1.2 or later: client ids
    std::uint32_t m_lastWindow = 0;
    int m_changesRead = 0;
};
