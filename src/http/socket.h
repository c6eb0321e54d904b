#pragma once

#include "http/client.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace velmora::http {

// Error numbers of the socket interface the messages use (WinSock numbering).
enum : int {
    kErrInterrupted = 10004,
    kErrWouldBlock = 10035,
    kErrConnAborted = 10053,
    kErrConnReset = 10054,
    kErrShutdown = 10058,
    kErrHostNotFound = 11001,
};

// "Socket Error # N\r\ntext".
std::string socketErrorMessage(int code);

// A failed send, receive, resolve or connect, with its socket error number.
class SocketError : public Error {
public:
    explicit SocketError(int code)
        : Error(socketErrorMessage(code))
        , m_code(code) {}
    int code() const { return m_code; }

private:
    int m_code;
};

inline const char* const kClosedGracefully = "Connection Closed Gracefully.";
inline const char* const kNotConnected = "Not Connected";
inline const char* const kReadTimeout = "Read Timeout";

// Where the bytes of an answer come from.
class Transport {
public:
    virtual ~Transport() = default;
    // Reads at most `size` bytes, waiting at most `timeoutMs` for some to arrive (negative: no
    // limit). Returns the number read, 0 when the peer has closed, -1 when the wait ran out.
    virtual long receive(char* data, std::size_t size, int timeoutMs) = 0;
};

// A TCP connection. While it waits it keeps the anti-freeze in effect running.
class Socket : public Transport {
public:
    // The system's handle of a socket (a descriptor, or a WinSock SOCKET).
    using Handle = std::intptr_t;
    static constexpr Handle kNoSocket = -1;

    Socket() = default;
    ~Socket() override;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    bool isOpen() const { return m_fd != kNoSocket; }
    // Resolves `host` and connects to it; throws SocketError or Error("Connect timed out.").
    void connect(const std::string& host, int port);
    // Sends every byte; throws SocketError (closing on an aborted, reset or shut down connection).
    void sendAll(const std::string& bytes);
    long receive(char* data, std::size_t size, int timeoutMs) override;
    // Waits up to `timeoutMs` for data or the peer's close; true when something is there.
    bool waitReadable(int timeoutMs);
    // Shuts the sending side down and closes.
    void close();

private:
    bool waitFor(bool writing, int timeoutMs);
    Handle m_fd = kNoSocket;
};

// Resolves a host to an IPv4 address in network order; throws SocketError 11001.
unsigned int resolveHost(const std::string& host);

} // namespace velmora::http
