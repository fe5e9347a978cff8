// inkfence-browser-host: the native-messaging host that a browser starts for
// the Inkfence extension. It tells the app which browser it speaks for and
// relays messages between the extension (stdio) and the app (its socket).

#include "AppSocket.h"
#include "StdioPort.h"

#include "platform/linux/RuntimeFolder.h"
#include "platform/linux/browser/BridgePaths.h"
#include "platform/linux/browser/BridgeBrowsers.h"
#include "platform/linux/workspace/ProcFs.h"

#include <QCoreApplication>

#include <csignal>
#include <unistd.h>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    // A browser that goes away must end us by closing stdin, not by SIGPIPE
    // in the middle of a write.
    std::signal(SIGPIPE, SIG_IGN);
    // Our stderr is the browser's; nothing is logged.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    QCoreApplication app(argc, argv);

    // Chromium passes the extension's origin; Firefox the manifest's path
    // and the add-on's id.
    const QStringList args = app.arguments();
    QString caller;
    if (args.size() > 1 && args.at(1).startsWith(u"chrome-extension://"_s))
        caller = args.at(1);
    else if (args.size() > 2)
        caller = args.at(2);
    // The browser's main process starts its hosts, one for each profile's
    // extension: the app keeps a link for each.
    const qint64 parent = getppid();
    const auto parentStat = ProcFs::stat(u"/proc"_s, parent);
    const QJsonObject hello{
        {u"op"_s, u"hello"_s},
        // Empty when the parent is no browser we know by its program: the
        // app then tells by the process.
        {u"browser"_s, BridgeBrowsers::idOfProcess(parent)},
        {u"process"_s, QJsonObject{{u"pid"_s, parent},
                                   {u"startTime"_s, double(parentStat ? parentStat->startTime : 0)}}},
        {u"caller"_s, caller},
    };

    StdioPort browser(STDIN_FILENO, STDOUT_FILENO);
    AppSocket inkfence(BridgePaths::socketPath(appRuntimeFolder()), hello);
    QObject::connect(&browser, &StdioPort::received, &inkfence, &AppSocket::send);
    QObject::connect(&inkfence, &AppSocket::received, &browser,
                     [&browser](const QByteArray &json) { browser.send(QByteArrayView(json)); });
    QObject::connect(&inkfence, &AppSocket::connectedChanged, &browser, [&browser](bool connected) {
        browser.send(QJsonObject{{u"op"_s, u"status"_s}, {u"connected"_s, connected}});
    });
    QObject::connect(&browser, &StdioPort::ended, &app, [](StdioPort::End why) {
        QCoreApplication::exit(why == StdioPort::End::Closed ? 0 : 1);
    });
    inkfence.start();
    return app.exec();
}
