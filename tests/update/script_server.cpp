/*
 * Runs a small HTTP/1.1 server on a loopback port that the system picks, for the download tests.
 * The constructor binds and starts an accept thread. That thread polls every 100 ms for a
 * connection or the stop flag, and gives each connection its own thread running answer. answer
 * reads the request head and takes the path from the request line. It records the path and sends
 * the reply scripted with serve, or a 404, in the chosen framing, then half-closes, drains and
 * closes. One mutex guards the replies, the recorded paths, the thread list and the stop flag.
 * stop wakes stalled answers through the condition variable, and the destructor joins every
 * thread.
 */
#include "script_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace velmora::testing {

namespace {

// Loops because send may take only part of the buffer. It gives up at the first error or closed
// peer, and MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE.
void sendAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<std::size_t>(n);
    }
}

// Reads until the blank line that ends the headers, or until the peer closes or an error occurs.
// Any request body is not waited for.
std::string readRequest(int fd) {
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        request.append(buffer, static_cast<std::size_t>(n));
    }
    return request;
}

} // namespace

ScriptServer::ScriptServer() {
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose; getsockname reads the chosen port back.
    address.sin_port = 0;
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listen, 16) != 0)
        throw std::runtime_error("cannot listen on the loopback address");
    socklen_t length = sizeof address;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    // Started last, once the socket and port are ready.
    m_acceptThread = std::thread([this] { acceptLoop(); });
}

// Stop comes first so stalled answers wake up. The accept thread is joined before the connection
// threads because it may still be adding to m_connections.
ScriptServer::~ScriptServer() {
    stop();
    ::shutdown(m_listen, SHUT_RDWR);
    ::close(m_listen);
    m_acceptThread.join();
    for (auto& connection : m_connections)
        connection.join();
}

void ScriptServer::serve(const std::string& path, Reply reply) {
    std::lock_guard lock(m_mutex);
    m_replies[path] = std::move(reply);
}

std::string ScriptServer::base() const {
    return "http://127.0.0.1:" + std::to_string(m_port);
}

std::vector<std::string> ScriptServer::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void ScriptServer::stop() {
    std::lock_guard lock(m_mutex);
    m_stop = true;
    m_stopped.notify_all();
}

void ScriptServer::acceptLoop() {
    for (;;) {
        // The 100 ms timeout makes the loop see the stop flag even when no client connects.
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, 100) < 0)
            return;
        {
            std::lock_guard lock(m_mutex);
            if (m_stop)
                return;
        }
        if (!(p.revents & POLLIN))
            continue;
        const int fd = ::accept(m_listen, nullptr, nullptr);
        if (fd < 0)
            return;
        std::lock_guard lock(m_mutex);
        m_connections.emplace_back([this, fd] { answer(fd); });
    }
}

void ScriptServer::answer(int fd) {
    const std::string request = readRequest(fd);
    // For "GET /x.sig HTTP/1.1" the path is "/x.sig". A request without two spaces yields an empty
    // path.
    const auto firstSpace = request.find(' ');
    const auto secondSpace = request.find(' ', firstSpace + 1);
    const std::string path = firstSpace == std::string::npos || secondSpace == std::string::npos
                                 ? std::string()
                                 : request.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    // Used for any path that serve was not given.
    Reply reply{"404 Not Found", "<html>not found</html>"};
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(path);
        if (auto it = m_replies.find(path); it != m_replies.end())
            reply = it->second;
    }
    std::string head = "HTTP/1.1 " + reply.status + "\r\nConnection: close\r\n";
    switch (reply.mode) {
    case Reply::Body::Length:
        sendAll(fd, head + "Content-Length: " + std::to_string(reply.body.size()) + "\r\n\r\n" + reply.body);
        break;
    case Reply::Body::Chunked: {
        std::string out = head + "Transfer-Encoding: chunked\r\n\r\n";
        // Chunk sizes are written in hex. A 2500-byte body with chunkSize 1000 goes out as 3e8,
        // 3e8 and 1f4, then the "0" chunk that ends it.
        for (std::size_t at = 0; at < reply.body.size(); at += reply.chunkSize) {
            const std::string chunk = reply.body.substr(at, reply.chunkSize);
            char size[32];
            std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
            out += size + chunk + "\r\n";
        }
        sendAll(fd, out + "0\r\n\r\n");
        break;
    }
    case Reply::Body::UntilClose:
        sendAll(fd, head + "\r\n" + reply.body);
        break;
    case Reply::Body::Short:
        // Announces more than is sent, so the close ends the body early.
        sendAll(fd, head + "Content-Length: " + std::to_string(reply.announced) + "\r\n\r\n" + reply.body);
        break;
    case Reply::Body::Stall: {
        // Announces the whole body but sends half, then waits up to 60 seconds or until stop.
        sendAll(fd, head + "Content-Length: " + std::to_string(reply.body.size()) + "\r\n\r\n" +
                        reply.body.substr(0, reply.body.size() / 2));
        std::unique_lock lock(m_mutex);
        m_stopped.wait_for(lock, std::chrono::seconds(60), [this] { return m_stop; });
        break;
    }
    }
    ::shutdown(fd, SHUT_WR);
    // Let the client read everything before the socket goes away.
    char drain[256];
    pollfd p{fd, POLLIN, 0};
    // Reads and discards until the client closes or is silent for 2 seconds.
    while (::poll(&p, 1, 2000) > 0 && ::recv(fd, drain, sizeof drain, 0) > 0) {
    }
    ::close(fd);
}

} // namespace velmora::testing
