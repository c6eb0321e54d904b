/*
 * Runs a TCP test server whose accept thread polls the listener in 20 ms slices and hands each
 * socket to a handler through a Peer, either inline or on a thread of its own. Accepted sockets
 * are tracked in m_open under m_mutex, so that stop can shut every one down. Each Peer wait is cut
 * into slices that check m_stop, and pauses wait on m_stopped, so stopping ends them all quickly.
 * Request heads read by any peer are appended to m_requests under the same mutex.
 */
#include "loopback_server.h"

#include <algorithm>
#include <chrono>

namespace velmora::testing {

namespace {

using Clock = std::chrono::steady_clock;

// How long a peer waits for its client at most.
constexpr int kPatienceMs = 10000;
// How long an ended answer waits for the client to close.
constexpr int kFinishMs = 2000;
// Waits are cut into slices of this length to look whether the server stops.
constexpr int kSliceMs = 20;

// A deadline already passed gives 0, never a negative timeout.
int msLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

// With 50 ms left, this waits up to 20, 20 and then 10 ms, checking for a stop before each slice.
int Peer::waitForBytes(int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (m_server.stopping())
            return -1;
        const int left = msLeft(deadline);
        if (left <= 0)
            return 0;
        const int ready = waitReadable(m_socket, std::min(left, kSliceMs));
        if (ready != 0)
            return ready;
    }
}

std::string Peer::readRequest() {
    const auto deadline = Clock::now() + std::chrono::milliseconds(kPatienceMs);
    for (;;) {
        // A head ends at the first blank line; bytes after it stay in m_pending for the next call.
        if (auto end = m_pending.find("\r\n\r\n"); end != std::string::npos) {
            std::string request = m_pending.substr(0, end + 4);
            m_pending.erase(0, end + 4);
            m_server.record(request);
            return request;
        }
        // One deadline covers the whole head, so the ten seconds do not restart with each partial
        // read.
        if (waitForBytes(msLeft(deadline)) <= 0)
            return {};
        char buf[4096];
        const long n = receiveSome(m_socket, buf, sizeof buf);
        // A read of 0 means the client closed; -1 means the read failed.
        if (n <= 0)
            return {};
        m_pending.append(buf, static_cast<std::size_t>(n));
    }
}

void Peer::send(std::string_view bytes) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(kPatienceMs);
    while (!bytes.empty() && !m_server.stopping()) {
        const int ready = waitWritable(m_socket, std::min(msLeft(deadline), kSliceMs));
        if (ready < 0 || (ready == 0 && msLeft(deadline) <= 0))
            return;
        if (ready == 0)
            continue;
        // Nonblocking, so a full buffer gives 0, nothing is removed and the loop waits again.
        const long n = sendSome(m_socket, bytes.data(), bytes.size(), true);
        if (n < 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void Peer::sendSplit(std::string_view bytes, std::size_t at) {
    send(bytes.substr(0, at));
    sleepMs(2);
    send(bytes.substr(at));
}

// Sends blocks of 8192 bytes until the send fails, the server stops or ten seconds pass, even
// while the client keeps reading.
void Peer::sendEndless(char fill) {
    const std::string block(8192, fill);
    const auto deadline = Clock::now() + std::chrono::milliseconds(kPatienceMs);
    while (msLeft(deadline) > 0 && !m_server.stopping()) {
        const int ready = waitWritable(m_socket, kSliceMs);
        if (ready < 0)
            return;
        if (ready > 0 && sendSome(m_socket, block.data(), block.size(), true) < 0)
            return;
    }
}

bool Peer::sleepMs(int ms) {
    return m_server.sleepMs(ms);
}

bool Peer::waitForClose() {
    const auto deadline = Clock::now() + std::chrono::milliseconds(kPatienceMs);
    for (;;) {
        if (waitForBytes(msLeft(deadline)) <= 0)
            return false;
        char buf[4096];
        const long n = receiveSome(m_socket, buf, sizeof buf);
        // Both a close (0) and a failed read (-1) count as the client having closed.
        if (n <= 0)
            return true;
        m_pending.append(buf, static_cast<std::size_t>(n));
    }
}

void Peer::close() {
    shutdownSending(m_socket);
}

// Incoming bytes are read and dropped until the client closes, so that serve closes the socket
// only after the client has seen the end of the bytes.
void Peer::finish() {
    shutdownSending(m_socket);
    const auto deadline = Clock::now() + std::chrono::milliseconds(kFinishMs);
    char drain[4096];
    while (waitForBytes(msLeft(deadline)) > 0 && receiveSome(m_socket, drain, sizeof drain) > 0) {
    }
}

LoopbackServer::LoopbackServer(Handler handler, const std::string& address, int port, Serving serving)
    : m_handler(std::move(handler))
    , m_serving(serving)
    , m_host(address) {
    // listenOn sets m_port only on success, so m_port stays 0 when listening fails.
    m_listener = listenOn(address, port, m_port);
    m_listening = m_listener != kNoTestSocket;
    if (m_listening)
        m_acceptThread = std::thread([this] { acceptLoop(); });
}

LoopbackServer::~LoopbackServer() {
    // Joining the threads before closing the listener means the accept loop never polls a closed
    // descriptor.
    stop();
    if (m_listening)
        closeSocket(m_listener);
}

std::string LoopbackServer::address() const {
    return m_host + ":" + std::to_string(m_port);
}

std::string LoopbackServer::base() const {
    return "http://" + address();
}

std::string LoopbackServer::url(const std::string& path) const {
    return base() + path;
}

std::vector<std::string> LoopbackServer::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void LoopbackServer::stop() {
    {
        // Setting m_stop under the mutex that acceptLoop uses for m_open means a socket is either
        // shut down here or closed by the loop, never missed.
        std::lock_guard lock(m_mutex);
        m_stop = true;
        // Wakes the accept loop and every peer that waits in a system call.
        if (m_listening)
            shutdownBoth(m_listener);
        for (TestSocket socket : m_open)
            shutdownBoth(socket);
    }
    // Ends every sleepMs at once; m_stop was set under the mutex, so no waiter misses the wake-up.
    m_stopped.notify_all();
    if (m_acceptThread.joinable()) {
        // A connection of our own wakes the accept loop at once on systems where shutting the
        // listener down does not.
        const TestSocket wake = connectTo(m_host, m_port);
        // The accept thread is joined first because it appends to m_connectionThreads without a
        // lock; after the join, the vector no longer changes.
        m_acceptThread.join();
        if (wake != kNoTestSocket)
            closeSocket(wake);
    }
    for (auto& thread : m_connectionThreads)
        thread.join();
    m_connectionThreads.clear();
}

void LoopbackServer::acceptLoop() {
    // index numbers accepted sockets from 0; under OneAtATime, the handler runs here, and later
    // connections wait in the backlog until it returns.
    for (int index = 0; !m_stop;) {
        const int ready = waitReadable(m_listener, kSliceMs);
        if (ready <= 0)
            continue;
        const TestSocket socket = acceptConnection(m_listener);
        if (socket == kNoTestSocket)
            continue;
        {
            std::lock_guard lock(m_mutex);
            // The server may have stopped between accept and this lock; the socket is closed here
            // because stop has already run its shutdowns.
            if (m_stop) {
                closeSocket(socket);
                return;
            }
            m_open.insert(socket);
        }
        ++m_connections;
        if (m_serving == Serving::OneAtATime)
            serve(socket, index++);
        else
            m_connectionThreads.emplace_back(
                [this, socket, connection = index++] { serve(socket, connection); });
    }
}

void LoopbackServer::serve(TestSocket socket, int connection) {
    {
        Peer peer(*this, socket, connection);
        m_handler(peer, connection);
    }
    {
        std::lock_guard lock(m_mutex);
        // The socket leaves m_open before it is closed, so stop never shuts down a descriptor
        // number that the system may have given out again.
        m_open.erase(socket);
    }
    closeSocket(socket);
}

void LoopbackServer::record(const std::string& request) {
    std::lock_guard lock(m_mutex);
    m_requests.push_back(request);
}

bool LoopbackServer::sleepMs(int ms) {
    std::unique_lock lock(m_mutex);
    // Returns false as soon as m_stop holds, and true when the full time passed.
    return !m_stopped.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stop.load(); });
}

LoopbackServer::Handler answerAlways(std::string answer) {
    // The answer is copied into the handler, and each connection answers every head until
    // readRequest returns empty.
    return [answer](Peer& peer, int) {
        while (!peer.readRequest().empty())
            peer.send(answer);
    };
}

int unusedLoopbackPort() {
    int port = 0;
    // Port 0 lets the system pick a free port, which is read back and released; the result is 0
    // when no socket could listen.
    const TestSocket socket = listenOn("127.0.0.1", 0, port);
    if (socket != kNoTestSocket)
        closeSocket(socket);
    return port;
}

} // namespace velmora::testing
