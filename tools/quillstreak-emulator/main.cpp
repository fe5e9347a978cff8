// A local stand-in for the Quillstreak writing service, for development and
// tests: the functions the app calls, an admin API to steer them, and the
// studio pages for signing in, blocked sites and writing.

#include "EmulatorState.h"
#include "FocusServer.h"
#include "FunctionsService.h"
#include "HttpReply.h"
#include "LoopbackListen.h"
#include "RequestServer.h"
#include "ServiceConfig.h"
#include "StudioService.h"
#include "TerminationSignals.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QUrl>

#include <cstdio>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Returns the exit status for main to pass on, so startup errors end with 2 and the message stays
// off stdout, which carries the ready line.
int fail(const QString &message)
{
    std::fprintf(stderr, "quillstreak-emulator: %s\n", qPrintable(message));
    return 2;
}

std::optional<quint16> port(const QCommandLineParser &parser, const QString &name, QString *error)
{
    bool ok = false;
    const uint value = parser.value(name).toUInt(&ok);
    // toUInt() clears ok for empty, negative or non-numeric text, and the range check must come
    // before the narrowing: 65536 would otherwise wrap to 0 and mean any free port.
    if (!ok || value > 65535) {
        *error = u"--%1 must be a port number from 0 to 65535."_s.arg(name);
        return std::nullopt;
    }
    return quint16(value);
}

} // namespace

int main(int argc, char **argv)
{
    // Threads inherit the signal mask of the thread that starts them, so this precedes the
    // application object and anything it may start.
    TerminationSignals::block();
    QCoreApplication app(argc, argv);

    // The app's built-in emulator addresses give the default ports and the
    // functions path, so the two cannot drift apart.
    const QUrl functionsDefault(QString::fromLatin1(ServiceConfig::emulatorFunctions));
    const QUrl studioDefault(QString::fromLatin1(ServiceConfig::emulatorStudio));

    QCommandLineParser parser;
    parser.addOptions({
        {u"functions-port"_s, u"Port for the functions and the admin API (0: any free port)."_s, u"N"_s,
         QString::number(functionsDefault.port())},
        {u"studio-port"_s, u"Port for the studio pages (0: any free port)."_s, u"M"_s,
         QString::number(studioDefault.port())},
    });
    parser.addHelpOption();
    // parse() only reports problems, where process() would exit by itself; this keeps the exit
    // status with fail(). showHelp() below does not return.
    if (!parser.parse(app.arguments()))
        return fail(parser.errorText());
    if (parser.isSet(u"help"_s))
        parser.showHelp();
    if (!parser.positionalArguments().isEmpty())
        return fail(u"Unexpected argument \"%1\"."_s.arg(parser.positionalArguments().constFirst()));
    QString error;
    const auto functionsPort = port(parser, u"functions-port"_s, &error);
    const auto studioPort = port(parser, u"studio-port"_s, &error);
    // Both ports are read before this check, so when both are bad the message is the one for
    // studio-port, which was written last.
    if (!functionsPort || !studioPort)
        return fail(error);

    // Declaration order matters: the services refer to the state and the server handlers capture
    // the services by reference. Destruction runs in reverse, so the servers go first and the
    // state last.
    EmulatorState state;
    FunctionsService functions(state, functionsDefault.path() + u'/');
    StudioService studio(state, FocusServer::emulator().callbackScheme());
    RequestServer functionsServer([&functions](const QHttpServerRequest &request, QTcpSocket *socket) {
        functions.handle(request, socket);
    });
    RequestServer studioServer([&studio](const QHttpServerRequest &request, QTcpSocket *socket) {
        studio.handle(request).send(socket);
    });

    // The result is the port in use, which differs from the request when that was 0; a result of 0
    // means listening failed and error says why.
    const quint16 functionsTaken = LoopbackListen::ipv4(functionsServer, *functionsPort, &error);
    if (functionsTaken == 0)
        return fail(error);
    const quint16 studioTaken = LoopbackListen::localhost(studioServer, *studioPort, &error);
    if (studioTaken == 0)
        return fail(error);

    // A signal that arrived since block() is still pending, so it is read once the event loop runs
    // and ends the process then.
    TerminationSignals signals;
    const QByteArray ready = u"{\"functions\":\"http://127.0.0.1:%1%2\",\"studio\":\"http://localhost:%3\"}\n"_s
                                 .arg(functionsTaken)
                                 .arg(functionsDefault.path())
                                 .arg(studioTaken)
                                 .toUtf8();
    std::fwrite(ready.constData(), 1, size_t(ready.size()), stdout);
    // A piped stdout is normally fully buffered, so without the flush a waiting parent process
    // would not see the line while exec() runs. It is written after both servers listen, so its
    // addresses can be used at once.
    std::fflush(stdout);
    return app.exec();
}
