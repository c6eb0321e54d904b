/*
 * Provides small HTTP/1.x building blocks and a loopback listener. parseRequest splits a head read
 * by readHead into method, target, path, query and headers, and percentDecode and parseQuery
 * decode the parts. formatAnswer builds the reply text, which sendAll or sendAllUntil write out.
 * Every blocking wait polls in 100 ms steps, so a stop flag or cancel callback is noticed within
 * about that time. TcpServer owns the listening descriptor and an accept thread, and runs the
 * handler for each connection on a detached thread. Those threads are counted in m_active under
 * m_mutex so stop can wait for all of them.
 */
#include "net.h"

#include <sodium.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora::sim {

namespace {

// The step of every poll wait here, and so roughly the longest delay before a stop or cancel is
// noticed.
constexpr int kPollStepMs = 100;
// readHead gives up once the buffered head grows past this many bytes without its terminator.
constexpr std::size_t kMaxHead = 16384;

// Case-insensitive ASCII comparison; strings of different length never match.
bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Strips spaces and tabs from both ends and a trailing carriage return, so CRLF and LF lines come
// out alike.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Returns -1 for a non-hex character, which makes percentDecode keep the '%' as typed.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// Linear scan, so when a header is repeated the first one wins.
const std::string* Request::header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (equalsNoCase(key, name))
            return &value;
    return nullptr;
}

// Resets out first so nothing from an earlier request survives. On a false return, out may still
// hold the parts parsed before the failure.
bool parseRequest(std::string_view head, Request& out) {
    out = Request{};
    std::size_t lineEnd = head.find('\n');
    std::string_view line = head.substr(0, lineEnd);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    // An empty method or an empty target fails. A target containing a space shifts the rest into
    // the version, which then fails the check below.
    std::size_t sp1 = line.find(' ');
    if (sp1 == std::string_view::npos || sp1 == 0)
        return false;
    std::size_t sp2 = line.find(' ', sp1 + 1);
    if (sp2 == std::string_view::npos || sp2 == sp1 + 1)
        return false;
    out.method = line.substr(0, sp1);
    out.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    out.version = line.substr(sp2 + 1);
    // The version must be exactly "HTTP/1." plus one digit: "HTTP/1.1" passes, while "HTTP/2" and
    // "HTTP/1.10" fail.
    if (out.version.size() != 8 || out.version.compare(0, 7, "HTTP/1.") != 0 || out.version[7] < '0' ||
        out.version[7] > '9')
        return false;
    std::size_t q = out.target.find('?');
    out.rawPath = out.target.substr(0, q);
    if (q != std::string::npos)
        out.query = out.target.substr(q + 1);
    // The path keeps '+' as is; only query parts turn '+' into a space.
    out.path = percentDecode(out.rawPath, false);

    // Header lines run up to the first blank line. Lines without a colon are skipped, and names
    // and values are trimmed but keep their case.
    while (lineEnd != std::string_view::npos) {
        std::size_t start = lineEnd + 1;
        lineEnd = head.find('\n', start);
        std::string_view h =
            head.substr(start, lineEnd == std::string_view::npos ? head.npos : lineEnd - start);
        h = trim(h);
        if (h.empty())
            break;
        std::size_t colon = h.find(':');
        if (colon == std::string_view::npos)
            continue;
        out.headers.emplace_back(std::string(trim(h.substr(0, colon))),
                                 std::string(trim(h.substr(colon + 1))));
    }
    return true;
}

// Decodes %XX only when two hex digits follow; otherwise the '%' stays as typed. For example,
// "a%2Fb" gives "a/b" while "50%" stays "50%".
std::string percentDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Splits on '&', then on the first '='. Empty pairs are skipped, and a key without '=' maps to an
// empty value. For a repeated key, emplace keeps the first value, so "a=1&&b&a=2" gives a as "1"
// and b as "".
std::map<std::string, std::string> parseQuery(std::string_view query) {
    std::map<std::string, std::string> out;
    while (!query.empty()) {
        std::size_t amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        if (pair.empty())
            continue;
        std::size_t eq = pair.find('=');
        std::string key = percentDecode(pair.substr(0, eq), true);
        std::string value =
            eq == std::string_view::npos ? std::string{} : percentDecode(pair.substr(eq + 1), true);
        out.emplace(std::move(key), std::move(value));
    }
    return out;
}

const char* reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 500:
        return "Internal Server Error";
    default:
        return "Unknown";
    }
}

// stable_sort keeps headers of equal name in their given order. The comparison is case-sensitive,
// so upper-case names sort before lower-case ones. Only the given headers are written; nothing is
// added.
std::string formatAnswer(const std::string& version, int status, std::vector<Header> headers,
                         std::string_view body) {
    std::stable_sort(headers.begin(), headers.end(),
                     [](const Header& a, const Header& b) { return a.first < b.first; });
    std::string out = version + " " + std::to_string(status) + " " + reasonPhrase(status) + "\r\n";
    for (const auto& [name, value] : headers)
        out += name + ": " + value + "\r\n";
    out += "\r\n";
    out.append(body);
    return out;
}

// The scheme match ignores case but needs "Basic " with its space. The rest is trimmed and must
// decode completely as standard base64.
bool basicCredentials(const Request& request, std::string& userColonPassword) {
    const std::string* value = request.header("Authorization");
    if (!value)
        return false;
    std::string_view v = *value;
    if (v.size() < 6 || !equalsNoCase(v.substr(0, 6), "Basic "))
        return false;
    return base64Decode(trim(v.substr(6)), userColonPassword);
}

std::string base64Encode(std::string_view bytes) {
    // sodium_base64_encoded_len counts the terminating NUL, so the string is cut back to its
    // strlen afterwards.
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(std::strlen(out.c_str()));
    return out;
}

bool base64Decode(std::string_view text, std::string& bytes) {
    // Decoded output is never longer than its text, so text.size() bytes suffice. Spaces, CR and
    // LF inside are skipped. Any other character libsodium stops at leaves end short of the input,
    // and the decode fails.
    bytes.assign(text.size(), '\0');
    std::size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                          text.size(), " \r\n", &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size())
        return false;
    bytes.resize(length);
    return true;
}

int listenLoopback(int port) {
    // SOCK_CLOEXEC keeps the descriptor out of child processes.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // errno is saved before close, which could overwrite it.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 64) != 0) {
        int error = errno;
        ::close(fd);
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " +
                                 std::strerror(error));
    }
    return fd;
}

// Reads back the port actually bound, which matters when port 0 was asked for.
int boundPort(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

namespace {

// Waits for writability in 100 ms steps and sends without blocking. waited counts only steps in
// which the socket was not writable and resets after each send, so stallMs limits a single stall,
// not the whole transfer. With stallMs 30000, it fails after 300 consecutive idle steps. A
// negative stallMs never times out.
bool sendLoop(int fd, std::string_view data, const std::function<bool()>& cancelled, int stallMs) {
    int waited = 0;
    while (!data.empty()) {
        if (cancelled())
            return false;
        pollfd p{fd, POLLOUT, 0};
        int r = ::poll(&p, 1, kPollStepMs);
        if (r < 0 && errno != EINTR)
            return false;
        if (r <= 0) {
            waited += kPollStepMs;
            if (stallMs >= 0 && waited >= stallMs)
                return false;
            continue;
        }
        // An error, hang-up or invalid descriptor reported by poll ends the send at once.
        if (p.revents & (POLLERR | POLLHUP | POLLNVAL))
            return false;
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE on this send.
        ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                continue;
            return false;
        }
        waited = 0;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace

bool sendAll(int fd, std::string_view data, const std::atomic<bool>& stop, int stallMs) {
    return sendLoop(
        fd, data, [&stop] { return stop.load(); }, stallMs);
}

bool sendAllUntil(int fd, std::string_view data, const std::function<bool()>& cancelled) {
    return sendLoop(fd, data, cancelled, -1);
}

// Checks for a complete head before each read, so bytes already buffered are used first. With
// firstLineOnly, the head is cut just after the first newline and any bytes beyond it are dropped.
// Otherwise the whole buffer is returned, which may include bytes after the blank line.
bool readHead(int fd, std::string& head, const std::atomic<bool>& stop, int timeoutMs, bool firstLineOnly) {
    head.clear();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[4096];
    for (;;) {
        if (firstLineOnly) {
            std::size_t nl = head.find('\n');
            if (nl != std::string::npos) {
                head.resize(nl + 1);
                return true;
            }
        } else if (head.find("\r\n\r\n") != std::string::npos || head.find("\n\n") != std::string::npos) {
            return true;
        }
        // Fails past kMaxHead, on stop or at the deadline. The deadline covers the whole head, not
        // each read.
        if (head.size() > kMaxHead || stop || std::chrono::steady_clock::now() >= deadline)
            return false;
        pollfd p{fd, POLLIN, 0};
        int r = ::poll(&p, 1, kPollStepMs);
        if (r < 0 && errno != EINTR)
            return false;
        if (r <= 0)
            continue;
        ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        // Zero bytes means the peer closed before a full head arrived.
        if (n == 0)
            return false;
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                continue;
            return false;
        }
        head.append(buffer, static_cast<std::size_t>(n));
    }
}

// Wakes at least every 20 ms to check stop. It returns true only when the whole time passed
// without a stop, and returns false at once if stop is already raised.
bool sleepUnlessStopped(int ms, const std::atomic<bool>& stop) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!stop) {
        auto now = std::chrono::steady_clock::now();
        if (now >= end)
            return true;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(end - now, std::chrono::milliseconds(20)));
    }
    return false;
}

// Reads and discards whatever the peer sends. It returns on end of stream, on a hard error, or on
// stop.
void waitForPeerClose(int fd, const std::atomic<bool>& stop) {
    char buffer[4096];
    while (!stop) {
        pollfd p{fd, POLLIN, 0};
        int r = ::poll(&p, 1, kPollStepMs);
        if (r < 0 && errno != EINTR)
            return;
        if (r <= 0)
            continue;
        ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return;
    }
}

// One poll of up to ms, then one recv of at most 4096 bytes. It returns false on timeout or when
// data arrived, and true on end of stream or a hard error.
bool peerClosed(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0)
        return false;
    char buffer[4096];
    ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

// Empties the receive buffer first, because closing with unread data makes TCP send a reset
// instead of a FIN. Only data already buffered is read; the loop ends at the first would-block.
void drainAndClose(int fd) {
    char buffer[4096];
    while (::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
    }
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
}

// The mutex lets one writer at a time through, so lines from connection threads never interleave.
void logLine(const std::string& line) {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::cerr << line << '\n' << std::flush;
}

TcpServer::TcpServer(std::string name, Handler handler)
    : m_name(std::move(name))
    , m_handler(std::move(handler)) {}

// Destruction runs stop, so the accept thread and connection threads finish before the handler and
// mutex are destroyed.
TcpServer::~TcpServer() {
    stop();
}

// Must run before start, since acceptLoop polls m_fd.
void TcpServer::listen(int port) {
    m_fd = listenLoopback(port);
    m_port = boundPort(m_fd);
}

void TcpServer::start() {
    m_acceptThread = std::thread([this] { acceptLoop(); });
}

// The accept thread is joined before the socket is closed, so it never polls a closed or reused
// descriptor. The wait on m_idle then lasts until every connection thread has decremented
// m_active, so handlers must watch stopping() and return. A second call finds nothing to join or
// close and returns once m_active is 0.
void TcpServer::stop() {
    m_stop = true;
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_active == 0; });
}

void TcpServer::acceptLoop() {
    while (!m_stop) {
        pollfd p{m_fd, POLLIN, 0};
        int r = ::poll(&p, 1, kPollStepMs);
        // Timeouts and poll errors both just loop again, so the stop flag is checked every step.
        if (r <= 0)
            continue;
        int client = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        // TCP_NODELAY sends small answers without the Nagle delay.
        int one = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        {
            // m_active is raised before the thread is created, so stop cannot see zero while a
            // connection is being handed off.
            std::lock_guard lock(m_mutex);
            ++m_active;
        }
        // The thread is detached, so the counter and m_idle are how stop learns it has ended.
        // Handler exceptions are logged, not rethrown, and the count still drops.
        std::thread([this, client] {
            try {
                m_handler(client);
            } catch (const std::exception& e) {
                logLine(m_name + ": " + e.what());
            }
            std::lock_guard lock(m_mutex);
            if (--m_active == 0)
                m_idle.notify_all();
        }).detach();
    }
}

} // namespace velmora::sim
