#pragma once

// A loopback HTTP server that plays a script: it sends exact bytes and records the exact request
// bytes it receives. Connections are served one after the other on one thread.

#include "test_system.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace velmora::http::test {

class Peer {
public:
    Peer(testing::TestSocket fd, std::function<void(const std::string&)> record)
        : m_fd(fd)
        , m_record(std::move(record)) {}
    // Reads one request up to and including its empty line; empty when the client closed first
    // (or nothing came within ten seconds).
    std::string readRequest();
    void send(std::string_view bytes);
    // Sends in two writes with a pause between, so that the client reads them apart.
    void sendSplit(std::string_view bytes, std::size_t at);
    // Sends `count` bytes of `fill` (without a line end) for as long as the client reads.
    void sendEndless(char fill);
    void sleepMs(int ms);
    // Waits until the client closes the connection (or ten seconds pass).
    bool waitForClose();
    void close();

private:
    testing::TestSocket m_fd;
    std::string m_pending;
    std::function<void(const std::string&)> m_record;
};

class ScriptServer {
public:
    // `handler` runs once per accepted connection, with its index (0 for the first).
    using Handler = std::function<void(Peer& peer, int connection)>;
    explicit ScriptServer(Handler handler, const std::string& address = "127.0.0.1", int port = 0);
    ~ScriptServer();
    ScriptServer(const ScriptServer&) = delete;
    ScriptServer& operator=(const ScriptServer&) = delete;

    bool listening() const { return m_listen != testing::kNoTestSocket; }
    int port() const { return m_port; }
    // "http://127.0.0.1:PORT" + path
    std::string url(const std::string& path) const;
    std::vector<std::string> requests() const;
    int connections() const { return m_connections; }

private:
    void serve();

    Handler m_handler;
    std::string m_address;
    testing::TestSocket m_listen = testing::kNoTestSocket;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::atomic<testing::TestSocket> m_active{testing::kNoTestSocket};
    mutable std::mutex m_mutex;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};

// Serves `answer` to every request of every connection, keeping connections open.
ScriptServer::Handler answerAlways(std::string answer);

} // namespace velmora::http::test
