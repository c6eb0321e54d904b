/*
 * A minimal HTTP client for tests that keeps the exact bytes. Socket connects to a loopback port,
 * send writes every byte, and read or readToEnd collect the reply until a single deadline passes.
 * roundTrip opens one connection, sends one request and reads until the server closes. get builds
 * the request text, using base64 for the Basic header. parse splits raw reply bytes into status
 * line, ordered headers and body without checking Content-Length, so short or overlong bodies stay
 * visible to the tests.
 */
#include "raw_http.h"

#include <sodium.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace simtest {

// SOCK_CLOEXEC keeps the descriptor from passing into processes started by exec. A failed connect
// throws with the port in the message.
Socket::Socket(int port) {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("cannot connect to port " + std::to_string(port));
}

Socket::~Socket() {
    ::close(m_fd);
}

// send may write only part of the buffer, so it loops from the offset reached. MSG_NOSIGNAL turns
// a write to a closed peer into an error instead of SIGPIPE, which would end the test process.
// Zero or negative results throw.
void Socket::send(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            throw std::runtime_error("send failed");
        done += static_cast<std::size_t>(n);
    }
}

// The deadline is fixed once, so timeout bounds the whole read, not each poll. recv asks for at
// most the bytes still missing, so nothing past count is taken from the socket. A timeout, poll
// failure or peer close all return the short string without saying which.
std::string Socket::read(std::size_t count, std::chrono::milliseconds timeout) {
    std::string out;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    char buffer[65536];
    while (out.size() < count) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            break;
        ssize_t n = ::recv(m_fd, buffer, std::min(sizeof buffer, count - out.size()), 0);
        if (n <= 0)
            break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
}

// closed becomes true only when recv returns zero or an error after poll reported data or hang-up.
// Running out of time returns with closed still false.
std::string Socket::readToEnd(bool* closed, std::chrono::milliseconds timeout) {
    std::string out;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    char buffer[65536];
    if (closed)
        *closed = false;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return out;
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            return out;
        ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            if (closed)
                *closed = true;
            return out;
        }
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

// Reads until the server closes; a server that keeps the connection open makes this wait the full
// default timeout of readToEnd.
std::string roundTrip(int port, const std::string& request) {
    Socket socket(port);
    socket.send(request);
    return socket.readToEnd();
}

// sodium_base64_encoded_len includes room for the terminating NUL the encoder writes; the resize
// drops it. For "ab" the length is 5, and the result is the 4 characters.
std::string base64(const std::string& bytes) {
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);
    return out;
}

// Builds the request line and Host header only, with no body, so even a POST sends nothing after
// the blank line. Empty credentials leave out the Authorization header.
std::string get(const std::string& target, const std::string& credentials, const std::string& version,
                const std::string& method) {
    std::string request = method + " " + target + " " + version + "\r\nHost: 127.0.0.1\r\n";
    if (!credentials.empty())
        request += "Authorization: Basic " + base64(credentials) + "\r\n";
    return request + "\r\n";
}

// The search is linear and case-sensitive, and the first match wins, so a header sent twice
// reports its first value.
std::string Answer::header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (key == name)
            return value;
    return {};
}

std::vector<std::string> Answer::headerNames() const {
    std::vector<std::string> names;
    for (const auto& h : headers)
        names.push_back(h.first);
    return names;
}

// Without a blank line, find gives npos: head is the whole input, body stays empty and complete is
// false. Header lines without ": " are skipped; the first line is taken as the status line
// whatever it holds.
Answer parse(const std::string& bytes) {
    Answer a;
    std::size_t end = bytes.find("\r\n\r\n");
    a.complete = end != std::string::npos;
    std::string head = bytes.substr(0, end);
    a.body = a.complete ? bytes.substr(end + 4) : std::string{};
    std::size_t at = 0;
    bool first = true;
    while (at <= head.size()) {
        std::size_t nl = head.find("\r\n", at);
        // The last line has no trailing CRLF in head, so it runs to the end of head.
        std::string line = head.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
        if (first) {
            a.statusLine = line;
            first = false;
        } else if (std::size_t colon = line.find(": "); colon != std::string::npos) {
            a.headers.emplace_back(line.substr(0, colon), line.substr(colon + 2));
        }
        if (nl == std::string::npos)
            break;
        at = nl + 2;
    }
    return a;
}

} // namespace simtest
