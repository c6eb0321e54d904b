// The socket calls on Windows (WinSock 2). Sockets stay non-blocking for their
// whole life: every wait goes through select(), which also reports a connect
// that failed (in its exception set). WinSock's own error numbers are the
// ones the messages use.
#include "http/socket_system.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace velmora::http::system {

namespace {

// WinSock is started once, on first use, and stays up for the process.
void startWinSock() {
    static const bool started = [] {
        WSADATA data{};
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started)
        throw SocketError(WSASYSNOTREADY);
}

SOCKET toSocket(Handle socket) {
    return static_cast<SOCKET>(socket);
}

timeval* limit(int timeoutMs, timeval& storage) {
    if (timeoutMs < 0)
        return nullptr;
    storage.tv_sec = timeoutMs / 1000;
    storage.tv_usec = (timeoutMs % 1000) * 1000;
    return &storage;
}

} // namespace

bool lookUpHost(const std::string& host, unsigned int& address) {
    startWinSock();
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return false;
    address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(found);
    return true;
}

Handle openStream() {
    startWinSock();
    // Not inherited by the programs we start.
    const SOCKET s = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET)
        throw SocketError(::WSAGetLastError());
    u_long nonBlocking = 1;
    if (::ioctlsocket(s, FIONBIO, &nonBlocking) != 0) {
        const int error = ::WSAGetLastError();
        ::closesocket(s);
        throw SocketError(error);
    }
    return static_cast<Handle>(s);
}

int startConnect(Handle socket, unsigned int address, int port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = ::htons(static_cast<u_short>(port));
    sa.sin_addr.s_addr = address;
    if (::connect(toSocket(socket), reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0)
        return 0;
    return ::WSAGetLastError(); // WSAEWOULDBLOCK while the connection is being made
}

bool waitConnectDone(Handle socket, int timeoutMs) {
    fd_set writable;
    fd_set failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(toSocket(socket), &writable);
    FD_SET(toSocket(socket), &failed);
    timeval storage{};
    const int r = ::select(0, nullptr, &writable, &failed, limit(timeoutMs, storage));
    if (r == SOCKET_ERROR)
        throw SocketError(::WSAGetLastError());
    return r > 0;
}

int connectOutcome(Handle socket) {
    int err = 0;
    int len = sizeof err;
    if (::getsockopt(toSocket(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len) != 0)
        return ::WSAGetLastError();
    return err;
}

void connected(Handle) {}

bool waitReady(Handle socket, bool writing, int timeoutMs) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(toSocket(socket), &set);
    timeval storage{};
    const int r =
        ::select(0, writing ? nullptr : &set, writing ? &set : nullptr, nullptr, limit(timeoutMs, storage));
    if (r == SOCKET_ERROR)
        throw SocketError(::WSAGetLastError());
    return r > 0;
}

long sendSome(Handle socket, const char* data, std::size_t size, int& error) {
    const int chunk = size > 0x40000000 ? 0x40000000 : static_cast<int>(size);
    const int n = ::send(toSocket(socket), data, chunk, 0);
    if (n == SOCKET_ERROR) {
        error = ::WSAGetLastError();
        return -1;
    }
    return n;
}

long receiveSome(Handle socket, char* data, std::size_t size, bool, int& error) {
    // The socket never blocks: without data the caller waits in select().
    const int chunk = size > 0x40000000 ? 0x40000000 : static_cast<int>(size);
    const int n = ::recv(toSocket(socket), data, chunk, 0);
    if (n == SOCKET_ERROR) {
        error = ::WSAGetLastError();
        return -1;
    }
    return n;
}

Handle listenLoopback(int& port) {
    const Handle listener = openStream();
    const SOCKET s = toSocket(listener);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = 0;
    sa.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
    int length = sizeof sa;
    // Exclusive: no other program can take the port over.
    BOOL exclusive = TRUE;
    ::setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
                 sizeof exclusive);
    if (::bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(s, 8) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&sa), &length) != 0) {
        const int error = ::WSAGetLastError();
        ::closesocket(s);
        throw SocketError(error);
    }
    port = ::ntohs(sa.sin_port);
    return listener;
}

Handle acceptConnection(Handle listener) {
    // The new socket takes the listener's non-blocking mode.
    const SOCKET s = ::accept(toSocket(listener), nullptr, nullptr);
    return s == INVALID_SOCKET ? Socket::kNoSocket : static_cast<Handle>(s);
}

void closeSocket(Handle socket, bool shutDownSending) {
    if (shutDownSending)
        ::shutdown(toSocket(socket), SD_SEND);
    ::closesocket(toSocket(socket));
}

} // namespace velmora::http::system
