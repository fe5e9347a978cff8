// mini-session-manager: a tiny XSMP session manager for tests, built on
// libSM's server side, so a Qt application under test meets the same
// messages a desktop's session manager sends.
//
//   mini-session-manager ICEAUTHORITY_FILE
//
// It writes the ICE cookies to ICEAUTHORITY_FILE (set ICEAUTHORITY to it for
// the client), then prints "Listening <address>" (the client's
// SESSION_MANAGER). Each line on stdin sends one message to the most recent
// client; each message from a client is printed as one line.
//
//   in:  SaveYourself <Local|Global|Both> <Checkpoint|Shutdown>
//        ShutdownCancelled | Die | SaveComplete | Ping
//   out: RegisterClient <id> | SaveYourselfDone <1|0> | InteractRequest |
//        InteractDone <cancel 1|0> | SaveYourselfRequest | Phase2Request |
//        PingReply | CloseConnection, and NoClient or UnknownCommand for a
//        line it cannot send
//
// It ends at the end of stdin.

#include <X11/ICE/ICElib.h>
#include <X11/ICE/ICEutil.h>
#include <X11/SM/SMlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

SmsConn client = nullptr;
std::vector<IceConn> connections;
int clientSerial = 0;

void report(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

Status registerClient(SmsConn conn, SmPointer, char *previousId)
{
    // Any earlier id is welcome: this manager restores nothing.
    char *id = previousId && *previousId ? previousId : SmsGenerateClientID(conn);
    if (!id) {
        // SmsGenerateClientID needs a network address; a test may have none.
        char fallback[64];
        std::snprintf(fallback, sizeof fallback, "1mini-session-manager-%d-%d", int(getpid()), ++clientSerial);
        id = strdup(fallback);
    }
    SmsRegisterClientReply(conn, id);
    const std::string line = std::string("RegisterClient ") + id;
    if (id != previousId)
        std::free(id);
    std::free(previousId);
    client = conn;
    report(line.c_str());
    return 1;
}

void interactRequest(SmsConn conn, SmPointer, int)
{
    report("InteractRequest");
    // Granted at once, so a client that asks never waits on us.
    SmsInteract(conn);
}

void interactDone(SmsConn, SmPointer, Bool cancelShutdown)
{
    report(cancelShutdown ? "InteractDone 1" : "InteractDone 0");
}

void saveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool)
{
    report("SaveYourselfRequest");
}

void phase2Request(SmsConn conn, SmPointer)
{
    report("Phase2Request");
    SmsSaveYourselfPhase2(conn);
}

void saveYourselfDone(SmsConn, SmPointer, Bool success)
{
    report(success ? "SaveYourselfDone 1" : "SaveYourselfDone 0");
}

void closeConnection(SmsConn conn, SmPointer, int count, char **reasons)
{
    IceConn ice = SmsGetIceConnection(conn);
    SmFreeReasons(count, reasons);
    SmsCleanUp(conn);
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
    if (client == conn)
        client = nullptr;
    report("CloseConnection");
}

void setProperties(SmsConn, SmPointer, int count, SmProp **props)
{
    for (int i = 0; i < count; ++i)
        SmFreeProperty(props[i]);
    std::free(props);
}

void deleteProperties(SmsConn, SmPointer, int count, char **names)
{
    for (int i = 0; i < count; ++i)
        std::free(names[i]);
    std::free(names);
}

void getProperties(SmsConn conn, SmPointer)
{
    SmsReturnProperties(conn, 0, nullptr);
}

Status newClient(SmsConn, SmPointer, unsigned long *mask, SmsCallbacks *callbacks, char **)
{
    *callbacks = {};
    callbacks->register_client.callback = registerClient;
    callbacks->interact_request.callback = interactRequest;
    callbacks->interact_done.callback = interactDone;
    callbacks->save_yourself_request.callback = saveYourselfRequest;
    callbacks->save_yourself_phase2_request.callback = phase2Request;
    callbacks->save_yourself_done.callback = saveYourselfDone;
    callbacks->close_connection.callback = closeConnection;
    callbacks->set_properties.callback = setProperties;
    callbacks->delete_properties.callback = deleteProperties;
    callbacks->get_properties.callback = getProperties;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask
        | SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask
        | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask
        | SmsGetPropertiesProcMask;
    return 1;
}

void watchConnection(IceConn conn, IcePointer, Bool opening, IcePointer *)
{
    if (opening) {
        connections.push_back(conn);
        return;
    }
    std::erase(connections, conn);
}

// The default handler exits the process; a client that goes away must not.
void ignoreIoError(IceConn) {}

// Only clients holding the cookie may connect, never by host name alone.
Bool refuseHostBased(char *)
{
    return False;
}

void pingReply(IceConn, IcePointer)
{
    report("PingReply");
}

// Writes one MIT-MAGIC-COOKIE-1 entry per protocol (ICE and XSMP) for each
// local address, and gives the same cookies to libICE's server side.
bool setUpAuthentication(const char *file, int count, IceListenObj *listeners, std::string &address)
{
    std::FILE *out = std::fopen(file, "wb");
    if (!out)
        return false;
    fchmod(fileno(out), 0600);
    static std::vector<IceAuthDataEntry> entries;
    for (int i = 0; i < count; ++i) {
        char *networkId = IceGetListenConnectionString(listeners[i]);
        // TCP listeners get no cookie, so nothing can come in over the network.
        if (std::strncmp(networkId, "local/", 6) != 0) {
            std::free(networkId);
            continue;
        }
        if (!address.empty())
            address += ',';
        address += networkId;
        IceSetHostBasedAuthProc(listeners[i], refuseHostBased);
        char *cookie = IceGenerateMagicCookie(16);
        for (const char *protocol : {"ICE", "XSMP"}) {
            IceAuthFileEntry entry{};
            entry.protocol_name = const_cast<char *>(protocol);
            entry.network_id = networkId;
            entry.auth_name = const_cast<char *>("MIT-MAGIC-COOKIE-1");
            entry.auth_data = cookie;
            entry.auth_data_length = 16;
            entry.protocol_data = const_cast<char *>("");
            if (!IceWriteAuthFileEntry(out, &entry)) {
                std::fclose(out);
                return false;
            }
            entries.push_back({strdup(protocol), strdup(networkId), strdup("MIT-MAGIC-COOKIE-1"), 16, cookie});
        }
        std::free(networkId);
    }
    IceSetPaAuthData(int(entries.size()), entries.data());
    return std::fclose(out) == 0 && !address.empty();
}

void send(const std::string &command)
{
    if (!client) {
        report("NoClient");
        return;
    }
    IceConn ice = SmsGetIceConnection(client);
    static const std::map<std::string, int> saveTypes{
        {"Local", SmSaveLocal}, {"Global", SmSaveGlobal}, {"Both", SmSaveBoth}};
    static const std::map<std::string, Bool> shutdowns{{"Checkpoint", False}, {"Shutdown", True}};
    char type[16] = {};
    char when[16] = {};
    if (std::sscanf(command.c_str(), "SaveYourself %15s %15s", type, when) == 2 && saveTypes.contains(type)
        && shutdowns.contains(when)) {
        SmsSaveYourself(client, saveTypes.at(type), shutdowns.at(when), SmInteractStyleAny, False);
    } else if (command == "ShutdownCancelled") {
        SmsShutdownCancelled(client);
    } else if (command == "Die") {
        SmsDie(client);
    } else if (command == "SaveComplete") {
        SmsSaveComplete(client);
    } else if (command == "Ping") {
        // Answered only after everything sent before it has been read.
        IcePing(ice, pingReply, nullptr);
    } else {
        report("UnknownCommand");
        return;
    }
    IceFlush(ice);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s ICEAUTHORITY_FILE\n", argv[0]);
        return 2;
    }
    char error[256] = {};
    if (!SmsInitialize("inkfence-tests", "1.0", newClient, nullptr, refuseHostBased, sizeof error, error)) {
        std::fprintf(stderr, "SmsInitialize: %s\n", error);
        return 1;
    }
    IceSetIOErrorHandler(ignoreIoError);
    IceAddConnectionWatch(watchConnection, nullptr);
    int count = 0;
    IceListenObj *listeners = nullptr;
    if (!IceListenForConnections(&count, &listeners, sizeof error, error)) {
        std::fprintf(stderr, "IceListenForConnections: %s\n", error);
        return 1;
    }
    std::string address;
    if (!setUpAuthentication(argv[1], count, listeners, address)) {
        std::fprintf(stderr, "cannot set up ICE authentication in %s\n", argv[1]);
        return 1;
    }
    report(("Listening " + address).c_str());

    std::string pending;
    for (;;) {
        std::vector<pollfd> fds{{STDIN_FILENO, POLLIN, 0}};
        for (int i = 0; i < count; ++i)
            fds.push_back({IceGetListenConnectionNumber(listeners[i]), POLLIN, 0});
        const std::vector<IceConn> open = connections;
        for (IceConn conn : open)
            fds.push_back({IceConnectionNumber(conn), POLLIN, 0});
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return 1;
        }
        for (int i = 0; i < count; ++i) {
            if (!(fds[1 + i].revents & POLLIN))
                continue;
            IceAcceptStatus accepted;
            IceConn conn = IceAcceptConnection(listeners[i], &accepted);
            if (!conn)
                continue;
            // Finish the ICE handshake before serving anything else.
            IceConnectStatus status;
            while ((status = IceConnectionStatus(conn)) == IceConnectPending) {
                if (IceProcessMessages(conn, nullptr, nullptr) == IceProcessMessagesIOError)
                    break;
            }
            if (status != IceConnectAccepted)
                IceCloseConnection(conn);
        }
        for (size_t i = 0; i < open.size(); ++i) {
            if (!(fds[1 + count + i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            if (IceProcessMessages(open[i], nullptr, nullptr) == IceProcessMessagesIOError) {
                if (client && SmsGetIceConnection(client) == open[i]) {
                    SmsCleanUp(client);
                    client = nullptr;
                    report("CloseConnection");
                }
                IceSetShutdownNegotiation(open[i], False);
                IceCloseConnection(open[i]);
            }
        }
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            char buffer[256];
            const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0)
                break;
            pending.append(buffer, size_t(n));
            for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
                send(pending.substr(0, end));
        }
    }
    IceFreeListenObjs(count, listeners);
    return 0;
}
