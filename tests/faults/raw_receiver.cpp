/*
 * Runs a small HTTP server on the loopback interface, on a background thread that handles one
 * connection at a time and closes each after its reply. Tests register a complete reply per
 * request path with answer() and read per-path request counts with requests(). Both share
 * m_answers and m_counts with the server thread under m_mutex. The destructor sets m_stop, which
 * serve checks at least every 50 ms between connections, then joins the thread.
 */
#include "raw_receiver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora::testing {

RawReceiver::RawReceiver() {
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The zeroed address has port 0, so bind takes a free port, and getsockname then reads it
    // back. If any step fails, no thread starts and m_port stays 0.
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(m_listen, 16) != 0 ||
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return;
    m_port = ntohs(address.sin_port);
    // The thread starts only after the socket is listening, so serve never polls a socket that is
    // not ready.
    m_thread = std::thread([this] { serve(); });
}

RawReceiver::~RawReceiver() {
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listen >= 0)
        ::close(m_listen);
}

std::string RawReceiver::address() const {
    return "127.0.0.1:" + std::to_string(m_port);
}

void RawReceiver::answer(const std::string& path, const std::string& contentType, const std::string& body) {
    std::lock_guard lock(m_mutex);
    // The whole reply is built here, with Content-Length taken from body.size(). A later call for
    // the same path replaces the earlier reply.
    m_answers[path] =
        "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\nContent-Type: " + contentType + "\r\n\r\n" + body;
}

int RawReceiver::requests(const std::string& path) const {
    std::lock_guard lock(m_mutex);
    auto it = m_counts.find(path);
    return it == m_counts.end() ? 0 : it->second;
}

void RawReceiver::serve() {
    while (!m_stop) {
        pollfd p{m_listen, POLLIN, 0};
        // The 50 ms timeout lets the loop see m_stop even when no client connects.
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        handle(fd);
        ::close(fd);
    }
}

void RawReceiver::handle(int fd) {
    std::string request;
    char buffer[4096];
    // Reads only up to the end of the header block, and any request body is ignored. A 5 s silence
    // or a closed peer drops the connection without a reply, and the request is not counted.
    while (request.find("\r\n\r\n") == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0)
            return;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        request.append(buffer, static_cast<std::size_t>(n));
    }
    // The path is the second word of the request line, so "GET /x HTTP/1.1" gives "/x".
    const std::size_t start = request.find(' ') + 1;
    const std::string path = request.substr(start, request.find(' ', start) - start);
    std::string reply = "HTTP/1.1 404 Not Found\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
    {
        std::lock_guard lock(m_mutex);
        // Counted even when no reply was registered, so requests to unknown paths that got a 404
        // still show up.
        ++m_counts[path];
        if (auto it = m_answers.find(path); it != m_answers.end())
            reply = it->second;
    }
    for (std::size_t sent = 0; sent < reply.size();) {
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 5000) <= 0)
            return;
        // MSG_NOSIGNAL turns a write to a client that has already closed into an error rather than
        // a SIGPIPE.
        const ssize_t n = ::send(fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<std::size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);
    // Let the client read everything before the socket goes.
    pollfd p{fd, POLLIN, 0};
    // Drains until the client closes or stays silent for 2 s.
    while (::poll(&p, 1, 2000) > 0 && ::recv(fd, buffer, sizeof buffer, 0) > 0) {
    }
}

} // namespace velmora::testing
