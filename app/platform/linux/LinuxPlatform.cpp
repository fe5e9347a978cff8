#include "platform/linux/LinuxPlatform.h"

#include "platform/DeviceName.h"
#include "platform/linux/LinuxSystemEvents.h"
#include "platform/linux/NetlinkNetworkStatus.h"
#include "platform/linux/RuntimeFolder.h"
#include "platform/linux/SecretServiceTokenStore.h"
#include "platform/linux/XdgAutostart.h"
#include "platform/linux/browser/BridgePaths.h"
#include "platform/linux/browser/BrowserBridge.h"
#include "platform/linux/browser/NativeHostManifests.h"
#include "platform/linux/desktop/DBusStatus.h"
#include "platform/linux/desktop/DesktopUrlOpener.h"
#include "platform/linux/FreedesktopNotifications.h"
#include "platform/linux/desktop/SessionEndWatcher.h"
#include "platform/linux/desktop/ServiceNotifier.h"
#include "platform/linux/desktop/SingleInstance.h"
#include "platform/linux/desktop/StatusCommand.h"
#include "platform/linux/desktop/UnitEnvironment.h"
#include "platform/linux/desktop/UnitGuard.h"
#include "platform/linux/desktop/UnitKeptState.h"
#include "platform/linux/desktop/UserUnit.h"
#include "platform/linux/gui/DesktopTrayHost.h"
#include "platform/linux/gui/PortalColorScheme.h"
#include "platform/linux/QtPlatformChoice.h"
#include "platform/linux/gui/XcbWindowSystem.h"
#include "platform/linux/updates/LinuxInstallation.h"
#include "platform/linux/workspace/ProcFs.h"
#include "platform/linux/workspace/ProcWorkspace.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QGuiApplication>
#include <QProcessEnvironment>
#include <QFileInfo>
#include <QStandardPaths>
#include <QFile>
#include <QTimer>

#include <csignal>
#include <unistd.h>

namespace LinuxPlatform {

namespace {

// How soon a unit's Inkfence takes over from one that ended.
constexpr int claimPollMs = 250;

// The browsers learn where the native host is from the manifests, written
// afresh at every start so that a moved Inkfence is found again, except
// where the package's system manifests already name this host.
std::unique_ptr<BrowserBridge> startBrowserBridge()
{
    const std::optional<BridgePaths::Parts> parts = BridgePaths::locate(QCoreApplication::applicationDirPath());
    if (parts) {
        const QString configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        const auto installed = [](const QString &program) { return QFileInfo::exists(program); };
        NativeHostManifests::write(NativeHostManifests::folders(configHome, installed), parts->host);
        NativeHostManifests::write(NativeHostManifests::firefoxFolders(QDir::homePath(), installed), parts->host,
                                   NativeHostManifests::Family::Firefox);
    }
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    auto bridge = std::make_unique<BrowserBridge>(BrowserBridge::Options{
        appRuntimeFolder(), parts ? parts->extension : QString(), dataHome + QStringLiteral("/Inkfence/help")});
    bridge->listen(); // without it every browser reads as having no extension
    return bridge;
}

} // namespace

std::unique_ptr<AppInstance> appInstance()
{
    return std::make_unique<SingleInstance>();
}

std::optional<QByteArray> qtPlatform()
{
    // Decided from environment variables alone, because QGuiApplication::platformName() has
    // nothing to report before the application object exists.
    return QtPlatformChoice::forSession(QProcessEnvironment::systemEnvironment());
}

Platform services()
{
    Platform p;
    // Before anything reads the state folder: its files as Inkfence last
    // wrote them, whatever a kill let be done to them.
    if (std::unique_ptr<UnitKeptState> kept = UnitKeptState::fromManager()) {
        kept->restore();
        p.keptState = std::move(kept);
    }
    p.tokens = std::make_unique<SecretServiceTokenStore>();
    p.systemEvents = std::make_unique<LinuxSystemEvents>();
    p.urls = std::make_unique<DesktopUrlOpener>();
    // Only the unit's own process is stopped by the manager at a logout.
    p.sessionEnd = std::make_unique<SessionEndWatcher>(UserUnit::runningUnderUnit() ? &UserUnit::sessionEnding
                                                                                     : std::function<bool()>());
    p.colorScheme = std::make_unique<PortalColorScheme>();
    p.windowSystem = std::make_unique<XcbWindowSystem>();
    p.workspace = std::make_unique<ProcWorkspace>();
    p.networkStatus = std::make_unique<NetlinkNetworkStatus>();
    p.browserExtensions = startBrowserBridge();
    p.installation = std::make_unique<LinuxInstallation>(QCoreApplication::applicationFilePath());
    p.status = std::make_unique<DBusStatus>(QDBusConnection::sessionBus());
    p.loginItems = std::make_unique<XdgAutostart>(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                                                  QCoreApplication::applicationFilePath());
    p.deviceName = [] { return deviceName(); };
    const QString qpa = QGuiApplication::platformName();
    p.trayHost = std::make_unique<DesktopTrayHost>(QDBusConnection::sessionBus(), qpa == QLatin1String("xcb"));
    if (qpa.startsWith(QLatin1String("wayland")))
        p.notifications = std::make_unique<FreedesktopNotifications>();
    return p;
}

bool handOverToUnit(std::unique_ptr<AppInstance> &instance, int argc, char *argv[], const QStringList &urls)
{
    if (UserUnit::runningUnderUnit())
        return false;
    QCoreApplication app(argc, argv);
    if (!UserUnit::hasUnitFor(QCoreApplication::applicationFilePath()))
        return false;
    // The unit's Inkfence must be able to claim what this one holds.
    instance.reset();
    const bool started = UserUnit::start();
    instance = appInstance();
    if (instance->claim() == AppInstance::Claim::Primary) {
        if (!started)
            return false; // runs here, as where no user manager is
        instance.reset();
        return true; // the unit's Inkfence started and ended at once
    }
    return urls.isEmpty() || instance->forward(urls);
}

void holdUnitEnvironment(char *argv[])
{
    UnitEnvironment::hold(argv);
}

bool isUnitProcess()
{
    return UserUnit::runningUnderUnit();
}

bool waitForClaim(AppInstance &instance, int argc, char *argv[])
{
    if (!UserUnit::runningUnderUnit())
        return false;
    QCoreApplication app(argc, argv);
    ServiceNotifier notifier;
    notifier.ready();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&instance] {
        if (instance.claim() == AppInstance::Claim::Primary)
            QCoreApplication::quit();
    });
    poll.start(claimPollMs);
    QCoreApplication::exec();
    return !UserUnit::stopQueued();
}

void serviceReady()
{
    auto *notifier = new ServiceNotifier(QCoreApplication::instance());
    notifier->ready();
    if (UserUnit::runningUnderUnit())
        new UnitGuard(QDBusConnection::sessionBus(), UserUnit::name(),
                      {UnitGuard::overridingFolders(), UnitGuard::installedFolders(), UnitGuard::userInstallFolders()}, QCoreApplication::instance());
}

void comeBack()
{
    if (UserUnit::runningUnderUnit())
        UserUnit::undoStop();
}

void endForGood()
{
    // The stop's SIGTERM finds this process already on its way out.
    std::signal(SIGTERM, SIG_IGN);
    UserUnit::stop();
}

namespace {

// The running program, before any application object exists.
QString runningProgram()
{
    return QFile::decodeName(ProcFs::exe(QStringLiteral("/proc"), ::getpid()));
}

} // namespace

std::optional<QString> startOfFolderUpdate()
{
    return LinuxInstallation::startOfUpdatedProgram(runningProgram());
}

void folderUpdateIsUp()
{
    LinuxInstallation::updatedProgramIsUp(runningProgram());
}

bool undoFolderUpdate(const QString &program)
{
    const std::optional<QString> folder = LinuxInstallation::folderInstall(program);
    return folder && LinuxInstallation::rollBack(*folder);
}

int statusCommand(int argc, char *argv[])
{
    return StatusCommand::run(argc, argv);
}

} // namespace LinuxPlatform
