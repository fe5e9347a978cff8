#pragma once

#include "FocusServer.h"
#include "config/ConfigStore.h"
#include "platform/linux/LinuxSystemEvents.h"
#include "platform/linux/SecretServiceTokenStore.h"
#include "platform/linux/desktop/DesktopUrlOpener.h"
#include "service/NetworkHttpClient.h"
#include "status/WordStatus.h"
#include "time/Clock.h"
#include "time/QtScheduler.h"

#include <QObject>
#include <QPointer>

#include <memory>

class PhraseGate;
class QuitGuard;
class SessionEndWatcher;
class SprintWindow;
class StatusItem;
class StatusMenu;
class WarningPanel;
class WindowSystem;

// The composition root: creates every shared object once, wires them in
// start-up order, and routes the URLs the system hands to the application.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(const FocusServer &server, QObject *parent = nullptr);
    ~AppDelegate() override;

    void launch();
    void openUrls(const QStringList &urls);
    void updateUI();

    WordStatus &status() { return m_status; }
    StatusItem &statusItem() { return *m_statusItem; }
    QuitGuard &quitGuard() { return *m_quitGuard; }

    void openSprint();

private:
    void updateTitle();
    void updateSprintTicker();
    void menuOpened();
    void menuClosed();
    void wireMenu();

    // Order matters: later members use earlier ones.
    SystemClock m_clock;
    QtScheduler m_scheduler{m_clock};
    ConfigStore m_config{m_clock};
    NetworkHttpClient m_http;
    SecretServiceTokenStore m_tokens;
    DesktopUrlOpener m_urls;
    LinuxSystemEvents m_systemEvents;
    WordStatus m_status;
    std::unique_ptr<WindowSystem> m_windowSystem;
    std::unique_ptr<WarningPanel> m_panel;
    std::unique_ptr<PhraseGate> m_gate;
    std::unique_ptr<QuitGuard> m_quitGuard;
    std::unique_ptr<StatusMenu> m_menu;
    std::unique_ptr<StatusItem> m_statusItem;
    SessionEndWatcher *m_sessionEnd = nullptr;
    QPointer<SprintWindow> m_sprintWindow;
    Scheduler::TimerId m_sprintTicker = Scheduler::noTimer;
    Scheduler::TimerId m_menuTicker = Scheduler::noTimer;
};
