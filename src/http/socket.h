#pragma once

#include "http/socket_error.h"
#include "http/transport.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace velmora::http {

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
