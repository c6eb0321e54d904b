/*
 * Windows version of the test socket and process helpers. Each socket call is a thin WinSock
 * wrapper: the opaque TestSocket is cast to SOCKET and back, and WinSock is started lazily, once,
 * before the first socket is opened. Failures come back as kNoTestSocket or -1, not as exceptions.
 * The waits are built on select, where a timeout below zero waits without limit. runProgram
 * collects a program's standard output through the command processor, and setEnvironment changes a
 * variable for both this process and the programs it starts.
 */
#define WIN32_LEAN_AND_MEAN
#include "test_system.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace velmora::testing {

namespace {

SOCKET socketOf(TestSocket socket) {
    return static_cast<SOCKET>(socket);
}

// The initialiser of a function-local static runs exactly once, even when several threads call at
// once. Its result is ignored, so a failed start shows up only as later socket calls failing.
void startWinSock() {
    static const bool started = [] {
        WSADATA data{};
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
}

// Returns -1 on error, 0 on timeout and 1 when ready. WinSock reports a failed connection attempt
// in the except set, so for writing an entry there counts as an error. For reading it still
// returns 1, and the following receive reports what happened.
int selectFor(TestSocket socket, bool writing, int timeoutMs) {
    fd_set set;
    fd_set failed;
    FD_ZERO(&set);
    FD_ZERO(&failed);
    FD_SET(socketOf(socket), &set);
    FD_SET(socketOf(socket), &failed);
    // For example, 1500 ms becomes 1 s and 500000 µs. When the timeout is below zero this value
    // goes unused, because a null limit is passed instead.
    timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    // WinSock ignores select's first argument, so 0 is enough here.
    const int r = ::select(0, writing ? nullptr : &set, writing ? &set : nullptr, &failed,
                           timeoutMs < 0 ? nullptr : &limit);
    if (r == SOCKET_ERROR)
        return -1;
    if (r == 0)
        return 0;
    if (writing && FD_ISSET(socketOf(socket), &failed))
        return -1;
    return 1;
}

// The IPv4 address and port, as the socket calls take them.
sockaddr_in socketAddress(const std::string& address, int port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = ::htons(static_cast<u_short>(port));
    ::inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
    return sa;
}

// A TCP socket that programs started meanwhile do not inherit.
SOCKET openStreamSocket() {
    startWinSock();
    return ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
}

} // namespace

TestSocket listenOn(const std::string& address, int port, int& boundPort) {
    const SOCKET s = openStreamSocket();
    if (s == INVALID_SOCKET)
        return kNoTestSocket;
    sockaddr_in sa = socketAddress(address, port);
    // The backlog is 16 because the web server may get several simultaneous connections, as
    // browsers open.
    if (::bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(s, 16) != 0) {
        ::closesocket(s);
        return kNoTestSocket;
    }
    // getsockname reads back the port actually bound. This differs from `port` when 0 was passed
    // and the system picked one.
    int len = sizeof sa;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&sa), &len);
    boundPort = ::ntohs(sa.sin_port);
    return static_cast<TestSocket>(s);
}

TestSocket connectTo(const std::string& address, int port) {
    const SOCKET s = openStreamSocket();
    if (s == INVALID_SOCKET)
        return kNoTestSocket;
    sockaddr_in sa = socketAddress(address, port);
    if (::connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        ::closesocket(s);
        return kNoTestSocket;
    }
    return static_cast<TestSocket>(s);
}

TestSocket acceptConnection(TestSocket listener) {
    // accept takes no inheritance flag, so inheritance is cleared afterwards. TCP_NODELAY sends
    // small writes at once instead of holding them to be coalesced. Neither result is checked.
    const SOCKET s = ::accept(socketOf(listener), nullptr, nullptr);
    if (s == INVALID_SOCKET)
        return kNoTestSocket;
    ::SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    BOOL one = TRUE;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
    return static_cast<TestSocket>(s);
}

int waitReadable(TestSocket socket, int timeoutMs) {
    return selectFor(socket, false, timeoutMs);
}

int waitWritable(TestSocket socket, int timeoutMs) {
    return selectFor(socket, true, timeoutMs);
}

long receiveSome(TestSocket socket, char* data, std::size_t size) {
    // Returns 0 when the peer closed its sending side in an orderly way, and -1 on error.
    const int n = ::recv(socketOf(socket), data, static_cast<int>(size), 0);
    return n == SOCKET_ERROR ? -1 : n;
}

long sendSome(TestSocket socket, const char* data, std::size_t size, bool noWait) {
    // With noWait, a socket that is not writable right now yields 0 and nothing is sent. Otherwise
    // send may block, or accept only part of `data`.
    if (noWait && selectFor(socket, true, 0) == 0)
        return 0;
    const int n = ::send(socketOf(socket), data, static_cast<int>(size), 0);
    return n == SOCKET_ERROR ? -1 : n;
}

void shutdownSending(TestSocket socket) {
    ::shutdown(socketOf(socket), SD_SEND);
}

void shutdownBoth(TestSocket socket) {
    ::shutdown(socketOf(socket), SD_BOTH);
}

void closeSocket(TestSocket socket) {
    ::closesocket(socketOf(socket));
}

ProgramRun runProgram(const std::string& program, const std::string& arguments) {
    ProgramRun run;
    // The command processor takes the whole line in quotes of its own.
    const std::string command = "\"\"" + program + "\" " + arguments + " 2>NUL\"";
    // Binary mode keeps the output bytes unchanged. When _popen fails, `run` keeps its default
    // values.
    std::FILE* pipe = ::_popen(command.c_str(), "rb");
    if (!pipe)
        return run;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;)
        run.out.append(buf, n);
    run.exitCode = ::_pclose(pipe);
    return run;
}

void setEnvironment(const char* name, const std::optional<std::string>& value) {
    // Both the C runtime's copy and the system's, which started programs inherit.
    ::_putenv_s(name, value ? value->c_str() : "");
    ::SetEnvironmentVariableA(name, value ? value->c_str() : nullptr);
}

char pathListSeparator() {
    // The separator between entries of a path list such as PATH on Windows.
    return ';';
}

} // namespace velmora::testing
