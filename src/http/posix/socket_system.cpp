// The socket calls on POSIX systems. errno values are reported as the WinSock
// error numbers that the messages use.
#include "http/socket_system.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora::http::system {

namespace {

// The WinSock error number of an errno value.
int socketError(int err) {
    switch (err) {
    case EINTR:
        return 10004;
    case EBADF:
        return 10009;
    case EACCES:
    case EPERM:
        return 10013;
    case EFAULT:
        return 10014;
    case EINVAL:
        return 10022;
    case EMFILE:
    case ENFILE:
        return 10024;
    case EAGAIN:
        return 10035;
    case EINPROGRESS:
        return 10036;
    case EALREADY:
        return 10037;
    case ENOTSOCK:
        return 10038;
    case EDESTADDRREQ:
        return 10039;
    case EMSGSIZE:
        return 10040;
    case EPROTOTYPE:
        return 10041;
    case ENOPROTOOPT:
        return 10042;
    case EPROTONOSUPPORT:
        return 10043;
    case ESOCKTNOSUPPORT:
        return 10044;
    case EOPNOTSUPP:
        return 10045;
    case EPFNOSUPPORT:
        return 10046;
    case EAFNOSUPPORT:
        return 10047;
    case EADDRINUSE:
        return 10048;
    case EADDRNOTAVAIL:
        return 10049;
    case ENETDOWN:
        return 10050;
    case ENETUNREACH:
        return 10051;
    case ENETRESET:
        return 10052;
    case ECONNABORTED:
        return 10053;
    // A send to a closed peer (EPIPE) is reported like a reset.
    case ECONNRESET:
    case EPIPE:
        return 10054;
    case ENOBUFS:
    case ENOMEM:
        return 10055;
    case EISCONN:
        return 10056;
    case ENOTCONN:
        return 10057;
    case ESHUTDOWN:
        return 10058;
    case ETOOMANYREFS:
        return 10059;
    case ETIMEDOUT:
        return 10060;
    case ECONNREFUSED:
        return 10061;
    case ELOOP:
        return 10062;
    case ENAMETOOLONG:
        return 10063;
    case EHOSTDOWN:
        return 10064;
    case EHOSTUNREACH:
        return 10065;
    case ENOTEMPTY:
        return 10066;
    // Any errno not listed is returned unchanged.
    default:
        return err;
    }
}

int toFd(Handle socket) {
    return static_cast<int>(socket);
}

// poll() for one descriptor, going on after signals until the time is up.
int pollOnce(int fd, short events, int timeoutMs) {
    // A negative timeout waits without limit and is passed on unchanged. After a signal, the wait
    // resumes with the time left to the deadline, e.g. 5000 ms interrupted at 1200 ms goes on with
    // about 3800. Returns 0 on timeout and above 0 when ready; other poll errors throw.
    pollfd p{fd, events, 0};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int r = ::poll(&p, 1, timeoutMs);
        if (r >= 0)
            return r;
        if (errno != EINTR)
            throw SocketError(socketError(errno));
        if (timeoutMs >= 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            timeoutMs = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        }
    }
}

} // namespace

bool lookUpHost(const std::string& host, unsigned int& address) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // IPv4 only. The first address found is kept, in network byte order, and any lookup failure
    // gives false.
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return false;
    address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(found);
    return true;
}

Handle openStream() {
    // Non-blocking from the start, so connect returns at once and its wait can be timed with
    // waitConnectDone. Close-on-exec keeps the descriptor out of child processes.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw SocketError(socketError(errno));
    return fd;
}

int startConnect(Handle socket, unsigned int address, int port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<unsigned short>(port));
    sa.sin_addr.s_addr = address;
    // 0 means connected at once, kErrWouldBlock means still in progress, and anything else is the
    // mapped error.
    if (::connect(toFd(socket), reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0)
        return 0;
    return errno == EINPROGRESS ? kErrWouldBlock : socketError(errno);
}

bool waitConnectDone(Handle socket, int timeoutMs) {
    // A connect that fails reports POLLOUT as well (with POLLERR).
    return pollOnce(toFd(socket), POLLOUT, timeoutMs) > 0;
}

// Reading SO_ERROR after waitConnectDone tells whether the connect succeeded. The call order is
// openStream, startConnect, waitConnectDone, connectOutcome, then connected.
int connectOutcome(Handle socket) {
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(toFd(socket), SOL_SOCKET, SO_ERROR, &err, &len) != 0)
        err = errno;
    return err == 0 ? 0 : socketError(err);
}

void connected(Handle socket) {
    // Blocking from here on: reads that may wait for the windows pass MSG_DONTWAIT and poll.
    const int fd = toFd(socket);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
}

bool waitReady(Handle socket, bool writing, int timeoutMs) {
    return pollOnce(toFd(socket), writing ? POLLOUT : POLLIN, timeoutMs) > 0;
}

long sendSome(Handle socket, const char* data, std::size_t size, int& error) {
    // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE that
    // ends the process. On failure -1 comes back with `error` set, and a count below `size` is
    // possible.
    const ssize_t n = ::send(toFd(socket), data, size, MSG_NOSIGNAL);
    if (n < 0)
        error = socketError(errno);
    return static_cast<long>(n);
}

long receiveSome(Handle socket, char* data, std::size_t size, bool block, int& error) {
    // Without `block`, MSG_DONTWAIT returns -1 with the error of EAGAIN when nothing is waiting; 0
    // means the peer closed.
    const ssize_t n = ::recv(toFd(socket), data, size, block ? 0 : MSG_DONTWAIT);
    if (n < 0)
        error = socketError(errno);
    return static_cast<long>(n);
}

Handle listenLoopback(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw SocketError(socketError(errno));
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    // Port 0 lets the system choose; getsockname then reads the chosen port, which is returned in
    // host byte order.
    sa.sin_port = 0;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof sa;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd, 8) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &length) != 0) {
        // errno is saved first because close may overwrite it.
        const int err = errno;
        ::close(fd);
        throw SocketError(socketError(err));
    }
    port = ntohs(sa.sin_port);
    return fd;
}

Handle acceptConnection(Handle listener) {
    // The listener is non-blocking, so with no pending connection this gives kNoSocket at once, as
    // any other failure does. The accepted socket is non-blocking and close-on-exec as well.
    const int fd = ::accept4(toFd(listener), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    return fd < 0 ? Socket::kNoSocket : fd;
}

void closeSocket(Handle socket, bool shutDownSending) {
    // SHUT_WR first signals the end of sent data to the peer before the descriptor is closed.
    if (shutDownSending)
        ::shutdown(toFd(socket), SHUT_WR);
    ::close(toFd(socket));
}

} // namespace velmora::http::system
