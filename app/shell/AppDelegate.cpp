#include "shell/AppDelegate.h"

#include "enforcement/AppBlocker.h"
#include "enforcement/BrowserAccess.h"
#include "enforcement/BrowserWatcher.h"
#include "enforcement/ListedPrograms.h"
#include "enforcement/NotificationPanel.h"
#include "enforcement/WarningPanel.h"
#include "phrase/PhraseGate.h"
#include "platform/Platform.h"
#include "shell/QuitGuard.h"
#include "shell/ShellWindows.h"
#include "shell/StatusItem.h"
#include "shell/StatusMenu.h"
#include "shell/UrlRouting.h"
#include "updates/BlockingNotice.h"
#include "updates/FeedUpdater.h"
#include "updates/UpdateController.h"
#include "updates/UpdateWindow.h"
#include "windows/AppPicker.h"
#include "windows/NoBrowserNote.h"
#include "kit/AppearanceWatcher.h"

#include "UpdateSetup.h"

#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>

AppDelegate::AppDelegate(Services services, QObject *parent)
    : QObject(parent)
    , m_s(std::move(services))
    , m_config(m_s.clock, m_s.configPath, m_s.platform.keptState.get())
    , m_status(WordStatus::Services{m_config, m_s.clock, m_s.scheduler, m_s.http, *m_s.platform.tokens, nullptr,
                                    m_s.platform.urls.get(), m_s.server, m_s.platform.deviceName})
{
}

AppDelegate::~AppDelegate()
{
    // The service's window and questions go before what they refer to.
    m_updates.reset();
    delete m_noBrowserAlert;
    m_s.scheduler.cancel(m_sprintTicker);
    m_s.scheduler.cancel(m_menuTicker);
    m_s.scheduler.cancel(m_browserTicker);
}

void AppDelegate::launch()
{
    // Light or dark as the desktop prefers; open windows follow changes.
    new AppearanceWatcher(m_s.platform.colorScheme.get(), this);
    if (m_s.platform.notifications)
        m_panel = std::make_unique<NotificationPanel>(*m_s.platform.notifications, m_s.scheduler);
    else
        m_panel = std::make_unique<WarningPanel>(m_status, *m_s.platform.urls, m_s.scheduler,
                                                 *m_s.platform.windowSystem);
    m_status.setPanel(m_panel.get());
    // Listed apps are known by what they run before anything is enforced;
    // a list from before programs were recorded gets its record now.
    m_listedPrograms = std::make_unique<ListedPrograms>(m_config, *m_s.platform.workspace);
    m_listedPrograms->update();
    m_blocker = std::make_unique<AppBlocker>(AppBlocker::Services{m_status, m_config, *m_s.platform.workspace, *m_panel,
                                                                  m_s.scheduler, m_s.clock});
    Workspace &workspace = *m_s.platform.workspace;
    // Who was asked to add the extension is kept for the day beside today's
    // rules, so that a restart gives no browser a new allowance.
    m_browserAccess = std::make_unique<BrowserAccess>(BrowserAccess::Services{
        workspace, *m_s.platform.browserExtensions, m_s.clock,
        QFileInfo(m_config.todayPath()).absolutePath() + QStringLiteral("/browsers.json"), m_s.browserAllowanceMsecs,
        m_config.keptState()});
    m_picker = std::make_unique<AppPicker>(workspace);
    m_gate = std::make_unique<PhraseGate>(m_status, m_config);
    const QString settingsPath = m_s.settingsPath.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Inkfence/Inkfence.conf")
        : m_s.settingsPath;
    m_settings = std::make_unique<QSettings>(settingsPath, QSettings::IniFormat);
    QPointer<AppDelegate> self(this);
    m_updates = std::make_unique<UpdateController>(UpdateController::Services{
        *m_settings, m_s.build, [self] { return self && self->m_status.blocking(); },
        [self](UpdaterDelegate &delegate) { return self ? self->makeUpdater(delegate) : nullptr; },
        m_s.updateNotice ? m_s.updateNotice : BlockingNotice::show});
    m_quit = m_s.quit ? m_s.quit : [] { QCoreApplication::quit(); };
    m_quitGuard = std::make_unique<QuitGuard>(m_status, *m_gate, m_quit, m_updates.get());
    m_menu = std::make_unique<StatusMenu>(m_status, m_config, m_s.clock);
    m_menu->setUpdates(m_updates.get());
    m_statusItem = std::make_unique<StatusItem>();
    const WindowServices windows{m_config, m_status, workspace, *m_s.platform.browserExtensions, *m_browserAccess,
                                 *m_picker, m_s.scheduler, *m_s.platform.loginItems};
    m_windows = std::make_unique<ShellWindows>(ShellWindows::Services{
        m_status, SettingsView::Services{windows, *m_gate,
                                         [self] {
                                             if (self)
                                                 self->m_blocker->sweep();
                                         },
                                         m_updates.get()}});
    wireMenu();

    // An update found or forgotten shows in the menu at once.
    m_updates->onChange = [self] {
        if (self)
            self->updateUI();
    };
    m_updates->start();

    // Every change of counts or blocking is shown at once, and enforced on
    // the apps already running.
    m_status.onChange = [self] {
        if (!self)
            return;
        self->updateUI();
        self->m_blocker->sweep();
    };

    // Power-off, restart and the session's own SIGTERM let the quit through;
    // the session manager's Die at logout ends the event loop by itself. Any
    // other SIGTERM while blocking ends the run as a failure, which the
    // service manager answers with a new Inkfence; when nothing is blocked it
    // is a quit like the menu's, which needs no phrase then.
    SessionEnd *sessionEnd = m_s.platform.sessionEnd.get();
    connect(sessionEnd, &SessionEnd::sessionEnding, m_quitGuard.get(), &QuitGuard::powerOff);
    connect(sessionEnd, &SessionEnd::terminateNow, m_quitGuard.get(), &QuitGuard::requestTermination);
    connect(sessionEnd, &SessionEnd::killed, this, [this] {
        if (m_status.blocking())
            QCoreApplication::exit(1);
        else
            m_quitGuard->requestTermination();
    });

    // Blocked apps are warned as they start or come to the front (the
    // blocker follows the workspace), and those that already run at once.
    m_blocker->sweep();

    // Blocked sites are closed inside the browsers every tick; a browser
    // whose tabs can't be read is handed to the blocker.
    m_browsers = std::make_unique<BrowserWatcher>(BrowserWatcher::Services{
        m_status, m_config, workspace, *m_s.platform.browserExtensions, *m_browserAccess, *m_s.platform.networkStatus,
        m_s.clock, std::min(BrowserWatcher::linkGraceMsecs, m_s.browserAllowanceMsecs)});
    m_browsers->setBlocker(m_blocker.get());
    QPointer<BrowserWatcher> browsers(m_browsers.get());
    m_browserTicker = m_s.scheduler.every(BrowserWatcher::tickMsecs, [browsers] {
        if (browsers)
            browsers->tick();
    });

    updateUI();
    // Nothing above waits for the tray: at login it may come after us.
    if (TrayHost *tray = m_s.platform.trayHost.get(); tray && !tray->exists())
        connect(tray, &TrayHost::appeared, m_statusItem.get(), &StatusItem::show, Qt::SingleShotConnection);
    else
        m_statusItem->show();
    m_status.start(m_s.platform.systemEvents.get());
    // An edit of the configuration file made outside Inkfence counts at
    // once; what it loosened today was put back, and the user is told.
    connect(&m_config, &ConfigStore::editedOutside, this, [this](bool loosened) {
        m_status.announce();
        m_status.requestCheck(false);
        m_blocker->sweep();
        if (loosened)
            showHeldNotice();
    });
    if (m_config.heldAtStart())
        showHeldNotice();
    // Until setup is finished nothing is blocked, so the assistant comes first.
    if (!m_config.config().setupComplete)
        openSetup();
}

void AppDelegate::showHeldNotice()
{
    // A blocked app's warning stays in front until its app is quit: the
    // notice comes after it, instead of hiding its countdown.
    // Edits held back while it waits make one notice, not one each.
    if (m_blocker && m_blocker->anyPending()) {
        if (m_heldNoticeWaits)
            return;
        m_heldNoticeWaits = true;
        QPointer<AppDelegate> self(this);
        m_s.scheduler.after(heldNoticeRetryMsecs, [self] {
            if (!self)
                return;
            self->m_heldNoticeWaits = false;
            self->showHeldNotice();
        });
        return;
    }
    m_panel->show(PanelContent{QStringLiteral("lock.fill"), ThemeColor::Secondary, heldNoticeTitle(),
                               QStringLiteral("Changes to the block apply tomorrow. Use Settings to change them."),
                               std::nullopt, std::nullopt, false},
                  heldNoticeSeconds);
}

void AppDelegate::wireMenu()
{
    StatusMenu *menu = m_menu.get();
    menu->setSetupAvailable(true);
    menu->setSettingsAvailable(true);
    connect(menu, &StatusMenu::startTodayRequested, this, [this] {
        m_config.startToday();
        m_status.announce();
        m_status.requestCheck(false);
    });
    connect(menu, &StatusMenu::stopTodayRequested, this, [this] {
        QPointer<AppDelegate> self(this);
        m_gate->require(QStringLiteral("stopping today's block"), [self] {
            if (!self)
                return;
            self->m_config.stopToday();
            self->m_status.announce();
            self->m_status.requestCheck(false);
        });
    });
    connect(menu, &StatusMenu::stopSprintRequested, this, [this] {
        QPointer<AppDelegate> self(this);
        m_gate->require(QStringLiteral("stopping this sprint"), [self] {
            if (self)
                self->m_status.stopSprint();
        });
    });
    connect(menu, &StatusMenu::openSprintRequested, this, &AppDelegate::openSprint);
    connect(menu, &StatusMenu::openSetupRequested, this, &AppDelegate::openSetup);
    connect(menu, &StatusMenu::openSettingsRequested, this, &AppDelegate::openSettings);
    connect(menu, &StatusMenu::signInRequested, this, [this] {
        QPointer<AppDelegate> self(this);
        m_status.beginSignIn([self] {
            if (self)
                self->showNoBrowser();
        });
    });
    connect(menu, &StatusMenu::refreshRequested, this, [this] { m_status.requestCheck(false); });
    connect(menu, &StatusMenu::openQuillstreakRequested, this,
            [this] { m_s.platform.urls->open(m_status.server().studio); });
    connect(menu, &StatusMenu::checkForUpdatesRequested, m_updates.get(), &UpdateController::checkForUpdates);
    connect(menu, &StatusMenu::quitRequested, m_quitGuard.get(), &QuitGuard::quitWithPhrase);
    connect(menu, &StatusMenu::opened, this, &AppDelegate::menuOpened);
    connect(menu, &StatusMenu::closed, this, &AppDelegate::menuClosed);
    connect(menu, &StatusMenu::rebuilt, this, [this](QMenu *rebuilt) { m_statusItem->setMenu(rebuilt); });
}

std::unique_ptr<Updater> AppDelegate::makeUpdater(UpdaterDelegate &delegate)
{
    // A supplied factory takes over completely: no update window is made, and updateWindow() stays
    // null.
    if (m_s.updater)
        return m_s.updater(delegate);
    // The controller asks for the service only once the build's feed and key are right.
    const std::optional<UpdateSetup> setup = UpdateSetup::from(m_s.build.feed, m_s.build.publicKey);
    if (!setup)
        return nullptr;
    // The service gets this window by reference. m_updateWindow is declared before m_updates, and
    // the destructor resets m_updates first, so the window outlasts its user.
    m_updateWindow = std::make_unique<UpdateWindow>();
    QPointer<AppDelegate> self(this);
    return std::make_unique<FeedUpdater>(
        FeedUpdater::Services{*setup, m_s.build, *m_settings, m_s.clock, m_s.scheduler, m_s.platform.installation.get(),
                              *m_updateWindow,
                              [self](const QString &program) { return self && self->relaunch(program); },
                              QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
                                  + QStringLiteral("/updates")},
        delegate);
}

// Handed to the update service as its way to end the application. On refusal it returns false, and
// shouldTerminate() has by then shown the notice or asked for the phrase.
bool AppDelegate::relaunch(const QString &program)
{
    // Every way out passes the termination rule, an update's too.
    if (!m_quitGuard->shouldTerminate())
        return false;
    // Stored only once the quit is granted, so a refused update leaves nothing to start. It is
    // stored before m_quit(), since relaunchProgram() is read after the application has ended.
    m_relaunch = program;
    m_quit();
    return true;
}

// Can be called as often as needed after launch(): the title skips unchanged values and the sprint
// timer is not started twice. The menu is rebuilt on each call, and the tray must be given the
// result.
void AppDelegate::updateUI()
{
    updateTitle();
    updateSprintTicker();
    m_statusItem->setMenu(m_menu->rebuild());
}

void AppDelegate::updateTitle()
{
    std::optional<double> fraction;
    if (m_status.blocking()) {
        if (const auto progress = m_status.progress(); progress && progress->target > 0)
            fraction = double(progress->done) / double(progress->target);
    }
    const StatusTitle title = m_menu->title();
    m_statusItem->setTitle(title, fraction);
    publishStatus(title.text);
}

void AppDelegate::publishStatus(const QString &title)
{
    if (!m_s.platform.status)
        return;
    StatusReport report;
    report.blocking = m_status.blocking();
    report.title = title.trimmed();
    report.words = quint64(std::max<Count>(0, m_status.todayWords()));
    report.goal = quint64(std::max<Count>(0, m_status.goal()));
    report.minutes = quint64(std::max<Count>(0, m_status.todayMinutes()));
    report.minutesGoal = quint64(std::max<Count>(0, m_config.config().minutesGoal));
    if (const auto sprint = m_status.activeSprint(); sprint && sprint->isClock())
        report.sprintEnds = std::get<Sprint::Minutes>(sprint->kind).endsAt.toSecsSinceEpoch();
    switch (m_status.stage().kind) {
    case GoalStage::Kind::Words:
        report.stage = QStringLiteral("words");
        break;
    case GoalStage::Kind::Minutes:
        report.stage = QStringLiteral("minutes");
        break;
    case GoalStage::Kind::Met:
        report.stage = QStringLiteral("met");
        break;
    }
    m_s.platform.status->publish(report);
}

// Keeps a one-second timer exactly while a clock sprint is active. Other sprints advance with the
// counts, so the ordinary status changes are enough to redraw them.
void AppDelegate::updateSprintTicker()
{
    const auto sprint = m_status.activeSprint();
    if (sprint && sprint->isClock()) {
        // updateUI() comes here on every change. Without this test each call would add another
        // timer and lose the id of the one before.
        if (m_sprintTicker == Scheduler::noTimer) {
            QPointer<AppDelegate> self(this);
            m_sprintTicker = m_s.scheduler.every(1000, [self] {
                if (!self)
                    return;
                // Settled before the title is drawn, so a sprint whose time has run out is dealt
                // with first. Only the title is refreshed each second; the menu is not rebuilt.
                self->m_status.settleSprint();
                self->updateTitle();
            });
        }
        return;
    }
    m_s.scheduler.cancel(m_sprintTicker);
    // Resetting the id lets the next clock sprint start a timer again.
    m_sprintTicker = Scheduler::noTimer;
}

void AppDelegate::menuOpened()
{
    // The countdown texts may be old by the time the menu opens, so they are refreshed at once and
    // not only after the timer's first second.
    m_menu->updateRefreshTitle();
    m_menu->updateSprintTitle();
    // Should the menu open twice without a close between, the earlier timer is dropped and only
    // one keeps running.
    m_s.scheduler.cancel(m_menuTicker);
    QPointer<AppDelegate> self(this);
    m_menuTicker = m_s.scheduler.every(1000, [self] {
        if (!self)
            return;
        self->m_menu->updateRefreshTitle();
        self->m_menu->updateSprintTitle();
    });
}

void AppDelegate::menuClosed()
{
    m_s.scheduler.cancel(m_menuTicker);
    m_menuTicker = Scheduler::noTimer;
}

// Before launch() there are no windows and a settings link opens nothing, but sign-in callbacks
// still get through, because m_status exists from construction.
void AppDelegate::openUrls(const QStringList &urls)
{
    // The settings link first; then every address, settings links too, goes
    // to the sign-in pass, which ignores what is not a valid callback.
    for (const QString &text : urls) {
        if (UrlRouting::isSettingsLink(QUrl(text)))
            openSettings();
    }
    for (const QString &text : urls)
        m_status.acceptCallback(QUrl(text));
}

void AppDelegate::showNoBrowser()
{
    // The menu has no room to say it: an alert does, with the address to
    // select and open by hand. One at a time, with the latest address.
    const std::optional<QUrl> page = m_status.signInNotOpened();
    if (!page)
        return;
    if (!m_noBrowserAlert) {
        m_noBrowserAlert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Inkfence"), NoBrowserNote::text(),
                                           QMessageBox::Ok);
        m_noBrowserAlert->setAttribute(Qt::WA_DeleteOnClose);
        m_noBrowserAlert->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // A tray app has no window in front: the alert comes to the front itself.
        m_noBrowserAlert->setWindowFlag(Qt::WindowStaysOnTopHint);
    }
    m_noBrowserAlert->setInformativeText(page->toString(QUrl::FullyEncoded));
    m_noBrowserAlert->show();
    m_noBrowserAlert->raise();
    m_noBrowserAlert->activateWindow();
}

void AppDelegate::activate()
{
    // Without a tray this is the only way back to Inkfence after setup.
    if (m_config.config().setupComplete)
        openSettings();
    else
        openSetup();
}

// Null before launch() as well as while no setup window exists, so callers have to test the
// result.
SetupView *AppDelegate::setupWindow() const
{
    return m_windows ? m_windows->setupWindow() : nullptr;
}

SettingsView *AppDelegate::settingsWindow() const
{
    return m_windows ? m_windows->settingsWindow() : nullptr;
}

SprintWindow *AppDelegate::sprintWindow() const
{
    return m_windows ? m_windows->sprintWindow() : nullptr;
}

void AppDelegate::openSetup()
{
    if (m_windows) // windows come with launch()
        m_windows->openSetup();
}

void AppDelegate::openSettings()
{
    if (m_windows) // windows come with launch()
        m_windows->openSettings();
}

void AppDelegate::openSprint()
{
    if (m_windows) // windows come with launch()
        m_windows->openSprint();
}
