#include "mini_receiver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace velmora::testing {

namespace {
std::string base64(const std::string& in) {
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        const unsigned v =
            (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8 | (unsigned char)in[i + 2];
        out += {abc[v >> 18 & 63], abc[v >> 12 & 63], abc[v >> 6 & 63], abc[v & 63]};
    }
    if (i + 1 == in.size()) {
        const unsigned v = (unsigned char)in[i] << 16;
        out += {abc[v >> 18 & 63], abc[v >> 12 & 63], '=', '='};
    } else if (i + 2 == in.size()) {
        const unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8;
        out += {abc[v >> 18 & 63], abc[v >> 12 & 63], abc[v >> 6 & 63], '='};
    }
    return out;
}

const char* reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    default:
        return "Status";
    }
}

void sendAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<std::size_t>(n);
    }
}
} // namespace

MiniReceiver::MiniReceiver() {
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_listen, 16) != 0)
        throw std::runtime_error("mini receiver: cannot listen");
    socklen_t len = sizeof a;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
    m_port = ntohs(a.sin_port);
    m_thread = std::thread([this] { serve(); });
}

MiniReceiver::~MiniReceiver() {
    m_stop = true;
    m_thread.join();
    for (auto& worker : m_workers)
        worker.join();
    ::close(m_listen);
}

std::string MiniReceiver::address() const {
    return "127.0.0.1:" + std::to_string(m_port);
}

void MiniReceiver::requirePassword(const std::string& password) {
    std::lock_guard lock(m_mutex);
    m_password = password;
}

void MiniReceiver::answer(const std::string& path, const MiniAnswer& answer) {
    std::lock_guard lock(m_mutex);
    m_answers[path] = answer;
}

void MiniReceiver::answerOnce(const std::string& path, const MiniAnswer& answer) {
    std::lock_guard lock(m_mutex);
    m_once[path].push_back(answer);
}

std::vector<SeenRequest> MiniReceiver::requests() const {
    std::lock_guard lock(m_mutex);
    return m_seen;
}

int MiniReceiver::count(const std::string& path) const {
    std::lock_guard lock(m_mutex);
    int n = 0;
    for (const auto& r : m_seen)
        n += r.path == path;
    return n;
}

void MiniReceiver::serve() {
    while (!m_stop) {
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int fd = ::accept(m_listen, nullptr, nullptr);
        if (fd < 0)
            continue;
        // A connection of its own for each: browsers open some in advance.
        m_workers.emplace_back([this, fd] {
            handle(fd);
            ::close(fd);
        });
    }
}

void MiniReceiver::handle(int fd) {
    std::string head;
    char buf[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0)
            return;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return;
        head.append(buf, static_cast<std::size_t>(n));
    }
    const auto sp1 = head.find(' ');
    const auto sp2 = head.find(' ', sp1 + 1);
    const std::string path = head.substr(sp1 + 1, sp2 - sp1 - 1);
    std::string authorization;
    const auto at = head.find("\r\nAuthorization: ");
    if (at != std::string::npos) {
        const auto from = at + 17;
        authorization = head.substr(from, head.find("\r\n", from) - from);
    }

    MiniAnswer reply;
    std::string password;
    {
        std::lock_guard lock(m_mutex);
        m_seen.push_back({path, authorization});
        password = m_password;
        auto once = m_once.find(path);
        if (once != m_once.end() && !once->second.empty()) {
            reply = once->second.front();
            once->second.erase(once->second.begin());
        } else if (auto fixed = m_answers.find(path); fixed != m_answers.end()) {
            reply = fixed->second;
        } else {
            reply = {404, "text/html", "<html><body>Not Found</body></html>"};
        }
    }
    if (reply.delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
    if (reply.hangUp)
        return;
    if (!password.empty() && authorization != "Basic " + base64("root:" + password)) {
        sendAll(fd, "HTTP/1.1 401 Unauthorized\r\nConnection: close\r\nContent-Type: text/html\r\n"
                    "WWW-Authenticate: Basic realm=\"dreambox\"\r\n\r\n" +
                        std::string(kRefusalBody));
        return;
    }
    std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) +
                      "\r\nConnection: close\r\nContent-Length: " + std::to_string(reply.body.size()) +
                      "\r\nContent-Type: " + reply.contentType + "\r\n\r\n" + reply.body;
    sendAll(fd, out);
}

} // namespace velmora::testing
