#include "script_server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora::http::test {

namespace {
constexpr int kPatienceMs = 10000;
}

std::string Peer::readRequest() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    for (;;) {
        if (auto end = m_pending.find("\r\n\r\n"); end != std::string::npos) {
            std::string request = m_pending.substr(0, end + 4);
            m_pending.erase(0, end + 4);
            m_record(request);
            return request;
        }
        int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count());
        pollfd p{m_fd, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, left) <= 0)
            return {};
        char buf[4096];
        ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
        if (n <= 0)
            return {};
        m_pending.append(buf, static_cast<std::size_t>(n));
    }
}

void Peer::send(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void Peer::sendSplit(std::string_view bytes, std::size_t at) {
    send(bytes.substr(0, at));
    sleepMs(2);
    send(bytes.substr(at));
}

void Peer::sendEndless(char fill) {
    std::string block(8192, fill);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{m_fd, POLLOUT, 0};
        if (::poll(&p, 1, 100) < 0 || (p.revents & (POLLERR | POLLHUP)))
            return;
        if (!(p.revents & POLLOUT))
            continue;
        if (::send(m_fd, block.data(), block.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 && errno != EAGAIN)
            return;
    }
}

void Peer::sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool Peer::waitForClose() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    for (;;) {
        int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count());
        pollfd p{m_fd, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, left) <= 0)
            return false;
        char buf[4096];
        ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
        if (n <= 0)
            return true;
        m_pending.append(buf, static_cast<std::size_t>(n));
    }
}

void Peer::close() {
    if (m_fd >= 0)
        ::shutdown(m_fd, SHUT_WR);
}

ScriptServer::ScriptServer(Handler handler, const std::string& address, int port)
    : m_handler(std::move(handler))
    , m_address(address) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<unsigned short>(port));
    ::inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        return;
    }
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    m_port = ntohs(sa.sin_port);
    m_listen = fd;
    if (::pipe(m_wake) != 0)
        m_wake[0] = m_wake[1] = -1;
    m_thread = std::thread([this] { serve(); });
}

ScriptServer::~ScriptServer() {
    if (m_listen < 0)
        return;
    if (m_wake[1] >= 0)
        (void)::write(m_wake[1], "x", 1);
    if (int active = m_active.load(); active >= 0)
        ::shutdown(active, SHUT_RDWR);
    m_thread.join();
    ::close(m_listen);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

std::string ScriptServer::url(const std::string& path) const {
    return "http://" + m_address + ":" + std::to_string(m_port) + path;
}

std::vector<std::string> ScriptServer::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void ScriptServer::serve() {
    for (int index = 0;; ++index) {
        pollfd p[2] = {{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0 && errno == EINTR)
            continue;
        if (p[1].revents)
            return;
        int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        m_active = fd;
        ++m_connections;
        {
            Peer peer(fd, [this](const std::string& r) {
                std::lock_guard lock(m_mutex);
                m_requests.push_back(r);
            });
            m_handler(peer, index);
        }
        m_active = -1;
        ::close(fd);
    }
}

ScriptServer::Handler answerAlways(std::string answer) {
    return [answer](Peer& peer, int) {
        while (!peer.readRequest().empty())
            peer.send(answer);
    };
}

} // namespace velmora::http::test
