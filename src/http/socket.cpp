#include "http/socket.h"

#include "http/url.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora::http {

namespace {

const char* socketErrorText(int code) {
    switch (code) {
    case 10004:
        return "Interrupted system call.";
    case 10009:
        return "Bad file number.";
    case 10013:
        return "Access denied.";
    case 10014:
        return "Bad address.";
    case 10022:
        return "Invalid argument.";
    case 10024:
        return "Too many open files.";
    case 10035:
        return "Operation would block. ";
    case 10036:
        return "Operation now in progress.";
    case 10037:
        return "Operation already in progress.";
    case 10038:
        return "Socket operation on non-socket.";
    case 10039:
        return "Destination address required.";
    case 10040:
        return "Message too long.";
    case 10041:
        return "Protocol wrong type for socket.";
    case 10042:
        return "Bad protocol option.";
    case 10043:
        return "Protocol not supported.";
    case 10044:
        return "Socket type not supported.";
    case 10045:
        return "Operation not supported on socket.";
    case 10046:
        return "Protocol family not supported.";
    case 10047:
        return "Address family not supported by protocol family.";
    case 10048:
        return "Address already in use.";
    case 10049:
        return "Cannot assign requested address.";
    case 10050:
        return "Network is down.";
    case 10051:
        return "Network is unreachable.";
    case 10052:
        return "Net dropped connection or reset.";
    case 10053:
        return "Software caused connection abort.";
    case 10054:
        return "Connection reset by peer.";
    case 10055:
        return "No buffer space available.";
    case 10056:
        return "Socket is already connected.";
    case 10057:
        return "Socket is not connected.";
    case 10058:
        return "Cannot send or receive after socket is closed.";
    case 10059:
        return "Too many references, cannot splice.";
    case 10060:
        return "Connection timed out.";
    case 10061:
        return "Connection refused.";
    case 10062:
        return "Too many levels of symbolic links.";
    case 10063:
        return "File name too long.";
    case 10064:
        return "Host is down.";
    case 10065:
        return "No route to host.";
    case 10066:
        return "Directory not empty";
    case 11001:
        return "Host not found.";
    default:
        return "";
    }
}

constexpr int kConnectStepMs = 125;
constexpr int kConnectLimitMs = 120000;

// The anti-freeze that acts for a wait on this thread, if any.
AntiFreeze* activeAntiFreeze() {
    AntiFreeze* af = AntiFreeze::inEffect();
    if (af && af->active && af->actsOnThisThread())
        return af;
    return nullptr;
}

int pollOnce(int fd, short events, int timeoutMs) {
    pollfd p{fd, events, 0};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int r = ::poll(&p, 1, timeoutMs);
        if (r >= 0)
            return r;
        if (errno != EINTR)
            throw SocketError(socketErrorFromErrno(errno));
        if (timeoutMs >= 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            timeoutMs = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        }
    }
}

} // namespace

std::string socketErrorMessage(int code) {
    return "Socket Error # " + std::to_string(code) + "\r\n" + socketErrorText(code);
}

int socketErrorFromErrno(int err) {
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
    default:
        return err;
    }
}

unsigned int resolveHost(const std::string& host) {
    if (strcasecmp(host.c_str(), "localhost") == 0)
        return htonl(INADDR_LOOPBACK);
    unsigned char quad[4];
    if (isDottedQuad(host, &quad)) {
        unsigned int address;
        std::memcpy(&address, quad, 4);
        return address;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // Every resolver failure (unknown name, no address, no answer) reads as an unknown host.
    if (host.empty() || host.find('\0') != std::string::npos ||
        ::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        throw SocketError(kErrHostNotFound);
    unsigned int address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(found);
    return address;
}

Socket::~Socket() {
    if (m_fd >= 0)
        ::close(m_fd);
}

void Socket::connect(const std::string& host, int port) {
    close();
    unsigned int address = resolveHost(host);
    if (port < 0 || port > 65535)
        throw SocketError(10049);
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw SocketError(socketErrorFromErrno(errno));
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<unsigned short>(port));
    sa.sin_addr.s_addr = address;
    int r = ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    if (r != 0 && errno != EINPROGRESS) {
        int err = errno;
        ::close(fd);
        throw SocketError(socketErrorFromErrno(err));
    }
    if (r != 0) {
        try {
            if (AntiFreeze* af = activeAntiFreeze()) {
                // Steps of 125 ms, keeping the windows alive after each, for two minutes at most.
                int step = std::min(af->idleTimeOutMs, kConnectStepMs);
                if (step <= 0)
                    step = 1;
                auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kConnectLimitMs);
                for (;;) {
                    if (pollOnce(fd, POLLOUT, step) > 0)
                        break;
                    if (AntiFreeze* now = activeAntiFreeze())
                        now->process();
                    if (std::chrono::steady_clock::now() >= deadline) {
                        ::close(fd);
                        fd = -1;
                        throw Error("Connect timed out.");
                    }
                }
            } else {
                pollOnce(fd, POLLOUT, -1);
            }
        } catch (...) {
            if (fd >= 0)
                ::close(fd);
            throw;
        }
        int err = 0;
        socklen_t len = sizeof err;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
            err = errno;
        if (err != 0) {
            ::close(fd);
            throw SocketError(socketErrorFromErrno(err));
        }
    }
    // Blocking from here on: reads that may wait for the windows pass MSG_DONTWAIT and poll.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    m_fd = fd;
}

void Socket::sendAll(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        if (m_fd < 0)
            throw Error(kNotConnected);
        ssize_t n = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n >= 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN) {
            pollOnce(m_fd, POLLOUT, -1);
            continue;
        }
        int code = socketErrorFromErrno(errno);
        if (code == kErrConnAborted || code == kErrConnReset || code == kErrShutdown)
            close();
        throw SocketError(code);
    }
}

bool Socket::pollFor(short events, int timeoutMs) {
    AntiFreeze* af = activeAntiFreeze();
    if (!af)
        return pollOnce(m_fd, events, timeoutMs) > 0;
    int slice = af->idleTimeOutMs > 0 ? af->idleTimeOutMs : 1;
    // A limit is cut into slices, the first one taking the remainder.
    int left = timeoutMs;
    for (;;) {
        int wait = slice;
        if (timeoutMs >= 0) {
            if (left <= 0)
                return false;
            wait = left % slice;
            if (wait == 0)
                wait = slice;
            left -= wait;
        }
        if (pollOnce(m_fd, events, wait) > 0)
            return true;
        if (AntiFreeze* now = activeAntiFreeze())
            now->process();
        // A handler run meanwhile may have closed this connection.
        if (m_fd < 0)
            throw Error(kClosedGracefully);
    }
}

bool Socket::waitReadable(int timeoutMs) {
    if (m_fd < 0)
        throw Error(kNotConnected);
    return pollFor(POLLIN, timeoutMs);
}

long Socket::receive(char* data, std::size_t size, int timeoutMs) {
    for (;;) {
        if (m_fd < 0)
            throw Error(kNotConnected);
        // Without a limit and without windows to keep alive, simply block in the read.
        const bool blocking = timeoutMs < 0 && !activeAntiFreeze();
        ssize_t n = ::recv(m_fd, data, size, blocking ? 0 : MSG_DONTWAIT);
        if (n >= 0)
            return static_cast<long>(n);
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN) {
            if (!pollFor(POLLIN, timeoutMs))
                return -1;
            continue;
        }
        throw SocketError(socketErrorFromErrno(errno));
    }
}

void Socket::close() {
    if (m_fd < 0)
        return;
    ::shutdown(m_fd, SHUT_WR);
    ::close(m_fd);
    m_fd = -1;
}

} // namespace velmora::http
