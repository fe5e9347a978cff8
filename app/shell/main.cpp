#include "platform/linux/LinuxPlatform.h"
#include "service/NetworkHttpClient.h"
#include "service/ServiceEnvironment.h"
#include "shell/AppDelegate.h"
#include "updates/BuildInfo.h"
#include "time/Clock.h"
#include "time/QtScheduler.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QProcessEnvironment>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// How long the program must be up before an update that put it in place
// holds, and the install it replaced goes.
constexpr int updateHoldsAfterMsecs = 30 * 1000;

struct Outcome {
    int status = 0;
    // An update ended the run: the program to start in this one's place.
    std::optional<QString> relaunch;
};

// Everything of one run; all of it is gone when this returns, the claim on
// being the one Inkfence included, so a relaunched program can take it.
Outcome run(int argc, char *argv[])
{
    // A launcher that hands a link over on the command line (xdg-open in
    // generic mode) leaves a sign-in token where every local user can read
    // it: in this process's arguments. Each address is wiped from them
    // before anything else.
    QStringList urls;
    for (int i = 1; i < argc; ++i) {
        urls << QString::fromLocal8Bit(argv[i]);
        if (std::strstr(argv[i], "://"))
            std::memset(argv[i], 0, std::strlen(argv[i]));
    }

    std::unique_ptr<AppInstance> instance = LinuxPlatform::appInstance();
    switch (instance->claim()) {
    case AppInstance::Claim::Primary:
        if (LinuxPlatform::handOverToUnit(instance, argc, argv, urls))
            return {};
        break;
    case AppInstance::Claim::AnotherRuns: {
        // The unit's process does not leave: the manager would start it
        // again and again.
        if (LinuxPlatform::isUnitProcess()) {
            if (!LinuxPlatform::waitForClaim(*instance, argc, argv))
                return {};
            break;
        }
        // Another Inkfence runs: hand it the URLs (a URL-scheme handler
        // starts us with one), or without any ask it to show a window, and
        // leave.
        QCoreApplication forwarder(argc, argv);
        if (instance->forward(urls))
            return {};
        std::fputs(urls.isEmpty() ? "inkfence: Inkfence is already running but did not answer.\n"
                                  : "inkfence: Inkfence is already running but did not take the address.\n",
                   stderr);
        return {1, std::nullopt};
    }
    case AppInstance::Claim::Failed:
        std::fprintf(stderr, "inkfence: %s\n", qPrintable(instance->errorString()));
        return {1, std::nullopt};
    }

    // An update put this program in place, and it started once before
    // without coming up: the program it replaced runs instead. Only the
    // process that runs Inkfence counts as a start: one that hands over to
    // a running Inkfence or to the unit would undo the update under the
    // program that runs, or count the unit's start twice. The claim goes
    // with the return, so that the program started instead can take it.
    if (const std::optional<QString> previous = LinuxPlatform::startOfFolderUpdate())
        return {0, previous};

    // Asked for through the environment that QApplication reads, and taken
    // back out of it at once: the apps and browsers Inkfence opens choose
    // their own platform.
    const std::optional<QByteArray> qpa = LinuxPlatform::qtPlatform();
    if (qpa)
        qputenv("QT_QPA_PLATFORM", *qpa);
    QApplication app(argc, argv);
    if (qpa)
        qunsetenv("QT_QPA_PLATFORM");
    QApplication::setApplicationName(QStringLiteral("Inkfence"));
    QApplication::setDesktopFileName(QStringLiteral("com.quillstreak.inkfence"));
    QApplication::setQuitOnLastWindowClosed(false);

    SystemClock clock;
    QtScheduler scheduler(clock);
    NetworkHttpClient http;
    Platform platform = LinuxPlatform::services();
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    AppDelegate::Services services{clock, scheduler, http, platform,
                                   serverFromEnvironment(environment, BuildInfo::compiled().emulatorSwitch)};
    // Tests shorten how long an unread browser may stay open; nothing can
    // make it longer.
    bool isNumber = false;
    const qint64 allowance = environment.value(QStringLiteral("INKFENCE_BROWSER_ALLOWANCE_MS")).toLongLong(&isNumber);
    if (isNumber && allowance >= 0)
        services.browserAllowanceMsecs = std::min(services.browserAllowanceMsecs, allowance);
    AppDelegate delegate(services);
    QObject::connect(instance.get(), &AppInstance::urlsReceived, &delegate, &AppDelegate::openUrls);
    QObject::connect(instance.get(), &AppInstance::activated, &delegate, &AppDelegate::activate);
    instance->listen(); // without it Inkfence still runs; only hand-overs fail
    delegate.launch();
    delegate.openUrls(urls);
    LinuxPlatform::serviceReady();
    // Up for a while: an update that put this program in place holds.
    QTimer::singleShot(updateHoldsAfterMsecs, &app, &LinuxPlatform::folderUpdateIsUp);
    const int status = QApplication::exec();
    // Status 0 is a quit the guard granted or the session's end; a SIGTERM
    // outside it while blocking ends with a failure, and the service manager
    // restarts us, even when the SIGTERM came with a user's stop of the unit.
    // An update's relaunch keeps this process, and the manager with it.
    if (status == 0 && !delegate.relaunchProgram())
        LinuxPlatform::endForGood();
    else if (status != 0)
        LinuxPlatform::comeBack();
    return {status, delegate.relaunchProgram()};
}

} // namespace

int main(int argc, char *argv[])
{
    // Bars and scripts ask this; it never starts Inkfence.
    if (argc >= 2 && std::strcmp(argv[1], "--status") == 0)
        return LinuxPlatform::statusCommand(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("Inkfence %s\n", qPrintable(BuildInfo::compiled().shortVersion));
        return 0;
    }
    LinuxPlatform::holdUnitEnvironment(argv);
    const Outcome outcome = run(argc, argv);
    if (!outcome.relaunch)
        return outcome.status;
    // The updated program takes this process's place, as a new start.
    const QByteArray program = QFile::encodeName(*outcome.relaunch);
    char *const args[] = {const_cast<char *>(program.constData()), nullptr};
    ::execv(program.constData(), args);
    const int error = errno;
    // Back to the install it replaced, which starts in its place.
    if (LinuxPlatform::undoFolderUpdate(*outcome.relaunch))
        ::execv(program.constData(), args);
    std::fprintf(stderr, "inkfence: the updated Inkfence could not be started: %s\n", std::strerror(error));
    return 1;
}
