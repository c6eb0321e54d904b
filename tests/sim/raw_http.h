#pragma once

// Talking to the simulator over plain sockets, to see the exact bytes.

#include <chrono>
#include <string>
#include <vector>

namespace simtest {

// Connected socket to 127.0.0.1:port; closed by the destructor.
class Socket {
public:
    explicit Socket(int port);
    ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    void send(const std::string& bytes);
    // Reads exactly `count` bytes; fewer when the peer closes or `timeout` passes.
    std::string read(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Reads until the peer closes; `closed` tells whether it did within `timeout`.
    std::string readToEnd(bool* closed = nullptr,
                          std::chrono::milliseconds timeout = std::chrono::seconds(10));
    int fd() const { return m_fd; }

private:
    int m_fd = -1;
};

// Sends `request` and returns everything until the server closes.
std::string roundTrip(int port, const std::string& request);

// "GET <target> HTTP/1.1" with a Host line and, when `credentials` is not
// empty, a Basic Authorization header for it ("root:dreambox").
std::string get(const std::string& target, const std::string& credentials = {},
                const std::string& version = "HTTP/1.1", const std::string& method = "GET");

struct Answer {
    std::string statusLine;
    std::vector<std::pair<std::string, std::string>> headers; // in the order sent
    std::string body;
    bool complete = false; // a blank line ended the head

    std::string header(const std::string& name) const; // empty when missing
    std::vector<std::string> headerNames() const;
};

Answer parse(const std::string& bytes);

std::string base64(const std::string& bytes);

} // namespace simtest
