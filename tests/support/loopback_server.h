#pragma once

// A TCP server on a loopback address for tests. It accepts connections on a
// thread of its own and hands each to a handler as a Peer, through which the
// handler reads requests and sends exact bytes. Every request head read is
// kept byte for byte. Every wait is bounded, and stopping the server (its
// destructor does) ends every wait of every connection at once.

#include "test_system.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace velmora::testing {

class LoopbackServer;

// One accepted connection, as its handler sees it.
class Peer {
public:
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    // Index of this connection: 0 for the first the server accepted.
    int connection() const { return m_connection; }
    // Reads one request up to and including its empty line; empty when the client closed first,
    // nothing came within ten seconds or the server stops.
    std::string readRequest();
    // Sends every byte (fewer when the client has gone or the server stops).
    void send(std::string_view bytes);
    // Sends in two writes with a pause between, so that the client reads them apart.
    void sendSplit(std::string_view bytes, std::size_t at);
    // Sends `fill` bytes (no line end ever) for as long as the client reads them, ten seconds at most.
    void sendEndless(char fill);
    // Pauses; false when the server stops first.
    bool sleepMs(int ms);
    // Waits until the client closes the connection: false when ten seconds pass or the server stops
    // first. What the client sends meanwhile is kept for readRequest.
    bool waitForClose();
    // Ends the sending side: the client reads the end of the bytes.
    void close();
    // Ends the sending side, then waits (two seconds at most) until the client has closed too, so
    // that it reads every byte before the socket goes.
    void finish();

private:
    friend class LoopbackServer;
    Peer(LoopbackServer& server, TestSocket socket, int connection)
        : m_server(server)
        , m_socket(socket)
        , m_connection(connection) {}
    // Waits for bytes to read, in slices that look whether the server stops: 1 ready, 0 time ran
    // out, -1 failure or stop.
    int waitForBytes(int timeoutMs);

    LoopbackServer& m_server;
    TestSocket m_socket;
    int m_connection;
    std::string m_pending;
};

class LoopbackServer {
public:
    // Runs once per accepted connection, with its index (0 for the first).
    using Handler = std::function<void(Peer& peer, int connection)>;
    enum class Serving {
        OneAtATime, // connections one after the other on the server's thread: scripts by index
        Concurrent, // a thread for each connection: browsers open several at once
    };

    explicit LoopbackServer(Handler handler, const std::string& address = "127.0.0.1", int port = 0,
                            Serving serving = Serving::OneAtATime);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // False when the address and port could not be taken (the port is 0 then).
    bool listening() const { return m_listening; }
    int port() const { return m_port; }
    // "127.0.0.1:PORT"
    std::string address() const;
    // "http://127.0.0.1:PORT"
    std::string base() const;
    // base() + path
    std::string url(const std::string& path) const;
    // Every request head that a peer read, byte for byte, in the order read.
    std::vector<std::string> requests() const;
    int connections() const { return m_connections; }
    // Accepts no more connections and ends every wait of the peers; returns once every handler has
    // returned. The destructor stops the server.
    void stop();

private:
    friend class Peer;
    void acceptLoop();
    void serve(TestSocket socket, int connection);
    void record(const std::string& request);
    bool stopping() const { return m_stop; }
    // Pauses for `ms`; false when the server stops first.
    bool sleepMs(int ms);

    Handler m_handler;
    Serving m_serving;
    std::string m_host;
    bool m_listening = false;
    TestSocket m_listener = kNoTestSocket;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    mutable std::mutex m_mutex;
    std::condition_variable m_stopped;
    std::vector<std::string> m_requests;
    std::set<TestSocket> m_open;
    std::vector<std::thread> m_connectionThreads;
    std::thread m_acceptThread;
};

// Serves `answer` to every request of every connection, keeping connections open.
LoopbackServer::Handler answerAlways(std::string answer);

// A loopback port that nothing listens on (taken from the system, then given back).
int unusedLoopbackPort();

} // namespace velmora::testing
