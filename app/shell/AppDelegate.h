#pragma once

#include "FocusServer.h"
#include "config/ConfigStore.h"
#include "status/WordStatus.h"
#include "updates/BuildInfo.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class AppBlocker;
class AppPicker;
class BrowserAccess;
class BrowserWatcher;
class Clock;
class HttpClient;
class ListedPrograms;
class PanelPresenter;
class PhraseGate;
class QMessageBox;
class QSettings;
class QuitGuard;
class SettingsView;
class SetupView;
class ShellWindows;
class SprintWindow;
struct Platform;
class StatusItem;
class StatusMenu;
class UpdateController;
class UpdateWindow;
class Updater;
class UpdaterDelegate;

// The composition root: creates every shared object once, wires them in
// start-up order, and routes the URLs the system hands to the application.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    // The world the application runs in; main fills it with the real
    // things, tests with doubles.
    struct Services {
        const Clock &clock;
        Scheduler &scheduler;
        HttpClient &http;
        Platform &platform;
        FocusServer server = FocusServer::production();
        QString configPath = {}; // empty: the usual place
        std::function<void()> quit = {}; // ends the application; empty: QCoreApplication::quit
        BuildInfo build = BuildInfo::compiled();
        QString settingsPath = {}; // the reminder and the update settings; empty: the usual place
        // Makes the update service; empty: ours, over the feed.
        std::function<std::unique_ptr<Updater>(UpdaterDelegate &)> updater = {};
        // Runs the notice that updates wait for blocking to end; empty: the modal alert.
        std::function<void()> updateNotice = {};
        // How long a running browser may go unread before it is closed, from
        // when it is asked to add the extension; only ever shortened (tests).
        qint64 browserAllowanceMsecs = 60 * 1000;
    };

    explicit AppDelegate(Services services, QObject *parent = nullptr);
    ~AppDelegate() override;

    void launch();
    void openUrls(const QStringList &urls);
    // Started again without an address: the settings window, or the setup
    // assistant while setup is not finished.
    void activate();
    void updateUI();

    WordStatus &status() { return m_status; }
    ConfigStore &config() { return m_config; }
    StatusItem &statusItem() { return *m_statusItem; }
    StatusMenu &menu() { return *m_menu; }
    QuitGuard &quitGuard() { return *m_quitGuard; }
    PhraseGate &phraseGate() { return *m_gate; }
    AppBlocker &blocker() { return *m_blocker; }
    BrowserWatcher &browsers() { return *m_browsers; }
    BrowserAccess &browserAccess() { return *m_browserAccess; }
    UpdateController &updates() { return *m_updates; }
    UpdateWindow *updateWindow() const { return m_updateWindow.get(); }
    // The program to start once the application has ended, when an update
    // ended it.
    std::optional<QString> relaunchProgram() const { return m_relaunch; }
    SetupView *setupWindow() const;
    SettingsView *settingsWindow() const;
    SprintWindow *sprintWindow() const;

    void openSetup();
    void openSettings();
    void openSprint();

    // The notice that an edit of the configuration file was held back: its
    // title, and how long it stays.
    static QString heldNoticeTitle() { return QStringLiteral("Configuration file changed"); }
    static constexpr double heldNoticeSeconds = 8;
    // How often it looks again while a blocked app's warning is up.
    static constexpr qint64 heldNoticeRetryMsecs = 500;

private:
    void showHeldNotice();
    bool m_heldNoticeWaits = false;
    void updateTitle();
    void updateSprintTicker();
    // What bars and scripts read of today.
    void publishStatus(const QString &title);
    void menuOpened();
    void menuClosed();
    void wireMenu();
    void showNoBrowser();
    std::unique_ptr<Updater> makeUpdater(UpdaterDelegate &delegate);
    bool relaunch(const QString &program);

    // Order matters: later members use earlier ones.
    Services m_s;
    ConfigStore m_config;
    WordStatus m_status;
    std::unique_ptr<PanelPresenter> m_panel; // the floating panel, or desktop notifications
    std::unique_ptr<ListedPrograms> m_listedPrograms;
    std::unique_ptr<AppBlocker> m_blocker;
    std::unique_ptr<BrowserAccess> m_browserAccess;
    std::unique_ptr<BrowserWatcher> m_browsers;
    std::unique_ptr<AppPicker> m_picker;
    std::unique_ptr<PhraseGate> m_gate;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<UpdateWindow> m_updateWindow;
    std::unique_ptr<UpdateController> m_updates;
    std::unique_ptr<QuitGuard> m_quitGuard;
    std::unique_ptr<StatusMenu> m_menu;
    std::unique_ptr<StatusItem> m_statusItem;
    std::unique_ptr<ShellWindows> m_windows;
    Scheduler::TimerId m_sprintTicker = Scheduler::noTimer;
    Scheduler::TimerId m_menuTicker = Scheduler::noTimer;
    Scheduler::TimerId m_browserTicker = Scheduler::noTimer;
    std::function<void()> m_quit;
    std::optional<QString> m_relaunch;
    QPointer<QMessageBox> m_noBrowserAlert;
};
