/*
 * Implements the TCP connection on the system calls of socket_system.h, together with host
 * resolution and socket error messages. connect starts a non-blocking connect and waits for it to
 * finish. receive and sendAll retry after an interrupted call and wait when a call would block.
 * receive waits through waitFor, which lets an active anti-freeze of this thread process between
 * slices of the wait. Such processing may close this socket, so m_fd is checked again afterwards.
 * close shuts the sending side down, and connect calls it first.
 */
#include "http/socket.h"

#include "http/anti_freeze.h"
#include "http/socket_system.h"
#include "http/url.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace velmora::http {

namespace {

// Maps WinSock error numbers to their texts. An unknown number gives an empty text, so the message
// ends right after its number line.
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

// 127.0.0.1 in network order.
const unsigned int kLoopback = [] {
    const unsigned char bytes[4] = {127, 0, 0, 1};
    unsigned int address;
    std::memcpy(&address, bytes, 4);
    return address;
}();

// Folds only a's ASCII capitals to lower case, so "LocalHost" matches "localhost". b is compared
// as given and must already be lower-case.
bool sameLetters(const std::string& a, const char* b) {
    const std::size_t size = std::strlen(b);
    if (a.size() != size)
        return false;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = (a[i] >= 'A' && a[i] <= 'Z') ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (c != b[i])
            return false;
    }
    return true;
}

// Polling step and upper bound of a connect that keeps an anti-freeze running. Without an
// anti-freeze, the connect waits without a limit.
constexpr int kConnectStepMs = 125;
constexpr int kConnectLimitMs = 120000;

// The anti-freeze that acts for a wait on this thread, if any.
AntiFreeze* activeAntiFreeze() {
    // An anti-freeze in effect that is inactive, or that does not act on this thread, counts as
    // none.
    AntiFreeze* af = AntiFreeze::inEffect();
    if (af && af->active && af->actsOnThisThread())
        return af;
    return nullptr;
}

} // namespace

// For example, 10061 gives "Socket Error # 10061\r\nConnection refused.".
std::string socketErrorMessage(int code) {
    return "Socket Error # " + std::to_string(code) + "\r\n" + socketErrorText(code);
}

unsigned int resolveHost(const std::string& host) {
    if (sameLetters(host, "localhost"))
        return kLoopback;
    unsigned char quad[4];
    if (isDottedQuad(host, &quad)) {
        unsigned int address;
        std::memcpy(&address, quad, 4);
        return address;
    }
    // Every resolver failure (unknown name, no address, no answer) reads as an unknown host.
    unsigned int address = 0;
    // An empty name, or one holding a NUL byte, is refused before the resolver sees it.
    if (host.empty() || host.find('\0') != std::string::npos || !system::lookUpHost(host, address))
        throw SocketError(kErrHostNotFound);
    return address;
}

// Unlike close(), this does not shut the sending side down first.
Socket::~Socket() {
    if (m_fd != kNoSocket)
        system::closeSocket(m_fd, false);
}

void Socket::connect(const std::string& host, int port) {
    // m_fd is set only at the end, so a failed connect leaves the socket closed.
    close();
    unsigned int address = resolveHost(host);
    // The port is checked after resolving, so a bad host reports 11001 before a bad port reports
    // 10049.
    if (port < 0 || port > 65535)
        throw SocketError(10049);
    Handle fd = system::openStream();
    const int started = system::startConnect(fd, address, port);
    // 0 means connected at once and skips the wait, and kErrWouldBlock means the connect is in
    // progress. Any other number is a failure, and the new handle is closed before throwing.
    if (started != 0 && started != kErrWouldBlock) {
        system::closeSocket(fd, false);
        throw SocketError(started);
    }
    if (started != 0) {
        try {
            if (AntiFreeze* af = activeAntiFreeze()) {
                // Steps of 125 ms, keeping the windows alive after each, for two minutes at most.
                int step = std::min(af->idleTimeOutMs, kConnectStepMs);
                if (step <= 0)
                    step = 1;
                auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kConnectLimitMs);
                for (;;) {
                    if (system::waitConnectDone(fd, step))
                        break;
                    // Looked up anew after each step rather than reusing af, so an anti-freeze
                    // that has become inactive is not run.
                    if (AntiFreeze* now = activeAntiFreeze())
                        now->process();
                    // Checked only after a step and its processing, so the wait can run up to one
                    // step plus processing past two minutes.
                    if (std::chrono::steady_clock::now() >= deadline)
                        throw Error("Connect timed out.");
                }
            } else {
                system::waitConnectDone(fd, -1);
            }
        } catch (...) {
            // Keeps the handle from leaking when a wait, the processing or the deadline throws.
            system::closeSocket(fd, false);
            throw;
        }
        // The wait only says that the connect ended; its outcome tells success from failure.
        if (const int err = system::connectOutcome(fd); err != 0) {
            system::closeSocket(fd, false);
            throw SocketError(err);
        }
    }
    system::connected(fd);
    m_fd = fd;
}

void Socket::sendAll(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        if (m_fd == kNoSocket)
            throw Error(kNotConnected);
        int code = 0;
        const long n = system::sendSome(m_fd, bytes.data() + sent, bytes.size() - sent, code);
        // A partial send advances `sent`, and the loop sends the rest.
        if (n >= 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (code == kErrInterrupted)
            continue;
        if (code == kErrWouldBlock) {
            // Waits without a limit and without running the anti-freeze until the socket can take
            // more.
            system::waitReady(m_fd, true, -1);
            continue;
        }
        // These three mean the connection is gone, so it is closed before the error is thrown.
        // Other errors leave it open.
        if (code == kErrConnAborted || code == kErrConnReset || code == kErrShutdown)
            close();
        throw SocketError(code);
    }
}

bool Socket::waitFor(bool writing, int timeoutMs) {
    AntiFreeze* af = activeAntiFreeze();
    if (!af)
        return system::waitReady(m_fd, writing, timeoutMs);
    // Slices last the anti-freeze's idle time, but at least 1 ms.
    int slice = af->idleTimeOutMs > 0 ? af->idleTimeOutMs : 1;
    // A limit is cut into slices, the first one taking the remainder.
    int left = timeoutMs;
    for (;;) {
        int wait = slice;
        if (timeoutMs >= 0) {
            if (left <= 0)
                return false;
            // With a limit of 250 and slices of 100, the waits are 50, 100 and 100. A limit of 0
            // returns false without waiting at all. With a negative limit, each wait is one slice,
            // until the socket is ready or closed.
            wait = left % slice;
            if (wait == 0)
                wait = slice;
            left -= wait;
        }
        if (system::waitReady(m_fd, writing, wait))
            return true;
        if (AntiFreeze* now = activeAntiFreeze())
            now->process();
        // A handler run meanwhile may have closed this connection.
        if (m_fd == kNoSocket)
            throw Error(kClosedGracefully);
    }
}

bool Socket::waitReadable(int timeoutMs) {
    if (m_fd == kNoSocket)
        throw Error(kNotConnected);
    return waitFor(false, timeoutMs);
}

long Socket::receive(char* data, std::size_t size, int timeoutMs) {
    for (;;) {
        if (m_fd == kNoSocket)
            throw Error(kNotConnected);
        // Without a limit and without windows to keep alive, simply block in the read.
        const bool block = timeoutMs < 0 && !activeAntiFreeze();
        int code = 0;
        // With `block`, the system call itself may wait. Otherwise, missing data comes back as
        // kErrWouldBlock and is waited for in waitFor.
        const long n = system::receiveSome(m_fd, data, size, block, code);
        if (n >= 0)
            return n;
        if (code == kErrInterrupted)
            continue;
        if (code == kErrWouldBlock) {
            if (!waitFor(false, timeoutMs))
                return -1;
            continue;
        }
        throw SocketError(code);
    }
}

void Socket::close() {
    // Closing twice does nothing.
    if (m_fd == kNoSocket)
        return;
    system::closeSocket(m_fd, true);
    m_fd = kNoSocket;
}

} // namespace velmora::http
