// A minimal X session manager for the tests of the real window: it ends a session the way a
// desktop's logout does, by asking its one client to save itself for a shutdown.
//
//   xsmp        prints the value for SESSION_MANAGER on its first line, then "registered" once
//               a client has joined; a line "shutdown" on standard input sends that client
//               SaveYourself (shutdown, any interaction), and Die once it has saved. Prints
//               "saved" or "closed" as the client answers and ends when the client is gone or
//               standard input closes.
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

// Of the library's transports, the network ones are turned off as the desktops' session
// managers do it: the tests reach nothing beyond this machine's local sockets.
extern "C" int _IceTransNoListen(const char* protocol);

namespace {

SmsConn g_client = nullptr;
IceConn g_ice = nullptr;
bool g_gone = false;

void say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// Only local connections are listened for (below); the library frees the name.
Bool acceptAnyHost(char*)
{
    return True;
}

Status registerClient(SmsConn conn, SmPointer, char* previousId)
{
    std::free(previousId);
    char* id = SmsGenerateClientID(conn);
    SmsRegisterClientReply(conn, id);
    std::free(id);
    say("registered");
    return 1;
}

void interactRequest(SmsConn conn, SmPointer, int)
{
    SmsInteract(conn);
}

void interactDone(SmsConn, SmPointer, Bool) { }

void saveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) { }

void saveYourselfPhase2Request(SmsConn conn, SmPointer)
{
    SmsSaveYourselfPhase2(conn);
}

void saveYourselfDone(SmsConn conn, SmPointer, Bool)
{
    say("saved");
    SmsDie(conn);
}

void closeConnection(SmsConn conn, SmPointer, int count, char** reasons)
{
    SmFreeReasons(count, reasons);
    SmsCleanUp(conn);
    g_client = nullptr;
    say("closed");
    g_gone = true;
}

void setProperties(SmsConn, SmPointer, int count, SmProp** properties)
{
    for (int i = 0; i < count; ++i)
        SmFreeProperty(properties[i]);
    std::free(properties);
}

void deleteProperties(SmsConn, SmPointer, int count, char** names)
{
    for (int i = 0; i < count; ++i)
        std::free(names[i]);
    std::free(names);
}

void getProperties(SmsConn conn, SmPointer)
{
    SmsReturnProperties(conn, 0, nullptr);
}

Status newClient(SmsConn conn, SmPointer, unsigned long* mask, SmsCallbacks* callbacks, char**)
{
    g_client = conn;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask
        | SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask
        | SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask
        | SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
    callbacks->register_client.callback = registerClient;
    callbacks->interact_request.callback = interactRequest;
    callbacks->interact_done.callback = interactDone;
    callbacks->save_yourself_request.callback = saveYourselfRequest;
    callbacks->save_yourself_phase2_request.callback = saveYourselfPhase2Request;
    callbacks->save_yourself_done.callback = saveYourselfDone;
    callbacks->close_connection.callback = closeConnection;
    callbacks->set_properties.callback = setProperties;
    callbacks->delete_properties.callback = deleteProperties;
    callbacks->get_properties.callback = getProperties;
    return 1;
}

} // namespace

int main()
{
    char error[256] = {};
    if (!SmsInitialize("pimmsg-tests", "1.0", newClient, nullptr, acceptAnyHost, sizeof error,
                       error)) {
        std::fprintf(stderr, "xsmp: %s\n", error);
        return 1;
    }
    _IceTransNoListen("tcp");
    int listenCount = 0;
    IceListenObj* listens = nullptr;
    if (!IceListenForConnections(&listenCount, &listens, sizeof error, error)) {
        std::fprintf(stderr, "xsmp: %s\n", error);
        return 1;
    }
    for (int i = 0; i < listenCount; ++i)
        IceSetHostBasedAuthProc(listens[i], acceptAnyHost);
    char* ids = IceComposeNetworkIdList(listenCount, listens);
    say(ids);
    std::free(ids);

    std::string input;
    while (!g_gone) {
        std::vector<pollfd> fds {{STDIN_FILENO, POLLIN, 0}};
        for (int i = 0; i < listenCount; ++i)
            fds.push_back({IceGetListenConnectionNumber(listens[i]), POLLIN, 0});
        const IceConn polled = g_ice;
        if (polled)
            fds.push_back({IceConnectionNumber(polled), POLLIN, 0});
        if (poll(fds.data(), fds.size(), -1) < 0)
            return 1;
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            char buffer[64];
            const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
            if (got <= 0)
                break;
            input.append(buffer, std::size_t(got));
            if (input.find("shutdown\n") != std::string::npos && g_client) {
                input.clear();
                SmsSaveYourself(g_client, SmSaveBoth, True, SmInteractStyleAny, False);
            }
        }
        for (int i = 0; i < listenCount; ++i) {
            if (!(fds[std::size_t(1 + i)].revents & POLLIN) || g_ice)
                continue;
            IceAcceptStatus status;
            g_ice = IceAcceptConnection(listens[i], &status);
            if (!g_ice)
                continue;
            // The connection setup runs to its end before the session protocol begins.
            IceConnectStatus state = IceConnectPending;
            while (state == IceConnectPending) {
                if (IceProcessMessages(g_ice, nullptr, nullptr) == IceProcessMessagesIOError)
                    break;
                state = IceConnectionStatus(g_ice);
            }
            if (state != IceConnectAccepted) {
                IceCloseConnection(g_ice);
                g_ice = nullptr;
            }
        }
        if (polled && g_ice == polled && (fds.back().revents & (POLLIN | POLLHUP))) {
            if (IceProcessMessages(g_ice, nullptr, nullptr) == IceProcessMessagesIOError) {
                IceCloseConnection(g_ice);
                g_ice = nullptr;
                if (!g_gone)
                    say("closed");
                g_gone = true;
            }
        }
    }
    // Takes the listening sockets off the file system.
    IceFreeListenObjs(listenCount, listens);
    return 0;
}
