#include "script_server.h"

#include "test_system.h"

#include <chrono>

namespace velmora::http::test {

using namespace velmora::testing;

namespace {
constexpr int kPatienceMs = 10000;
// How often the server looks whether it is to stop while it waits for a
// connection, should the connection that wakes it not come through.
constexpr int kStopCheckMs = 200;
} // namespace

std::string Peer::readRequest() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    for (;;) {
        if (auto end = m_pending.find("\r\n\r\n"); end != std::string::npos) {
            std::string request = m_pending.substr(0, end + 4);
            m_pending.erase(0, end + 4);
            m_record(request);
            return request;
        }
        int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count());
        if (left <= 0 || waitReadable(m_fd, left) <= 0)
            return {};
        char buf[4096];
        long n = receiveSome(m_fd, buf, sizeof buf);
        if (n <= 0)
            return {};
        m_pending.append(buf, static_cast<std::size_t>(n));
    }
}

void Peer::send(std::string_view bytes) {
    while (!bytes.empty()) {
        long n = sendSome(m_fd, bytes.data(), bytes.size());
        if (n <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void Peer::sendSplit(std::string_view bytes, std::size_t at) {
    send(bytes.substr(0, at));
    sleepMs(2);
    send(bytes.substr(at));
}

void Peer::sendEndless(char fill) {
    std::string block(8192, fill);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    while (std::chrono::steady_clock::now() < deadline) {
        const int ready = waitWritable(m_fd, 100);
        if (ready < 0)
            return;
        if (ready == 0)
            continue;
        if (sendSome(m_fd, block.data(), block.size(), true) < 0)
            return;
    }
}

void Peer::sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool Peer::waitForClose() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    for (;;) {
        int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count());
        if (left <= 0 || waitReadable(m_fd, left) <= 0)
            return false;
        char buf[4096];
        long n = receiveSome(m_fd, buf, sizeof buf);
        if (n <= 0)
            return true;
        m_pending.append(buf, static_cast<std::size_t>(n));
    }
}

void Peer::close() {
    if (m_fd != kNoTestSocket)
        shutdownSending(m_fd);
}

ScriptServer::ScriptServer(Handler handler, const std::string& address, int port)
    : m_handler(std::move(handler))
    , m_address(address) {
    m_listen = listenOn(address, port, m_port);
    if (m_listen != kNoTestSocket)
        m_thread = std::thread([this] { serve(); });
}

ScriptServer::~ScriptServer() {
    if (m_listen == kNoTestSocket)
        return;
    m_stop = true;
    if (TestSocket active = m_active.load(); active != kNoTestSocket)
        shutdownBoth(active);
    // A connection of our own wakes the server at once if it waits for one.
    const TestSocket wake = connectTo(m_address, m_port);
    m_thread.join();
    if (wake != kNoTestSocket)
        closeSocket(wake);
    closeSocket(m_listen);
}

std::string ScriptServer::url(const std::string& path) const {
    return "http://" + m_address + ":" + std::to_string(m_port) + path;
}

std::vector<std::string> ScriptServer::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void ScriptServer::serve() {
    for (int index = 0;; ++index) {
        int ready = 0;
        while (!m_stop && (ready = waitReadable(m_listen, kStopCheckMs)) == 0) {
        }
        if (m_stop)
            return;
        if (ready < 0)
            continue;
        const TestSocket fd = acceptConnection(m_listen);
        if (fd == kNoTestSocket)
            continue;
        m_active = fd;
        ++m_connections;
        {
            Peer peer(fd, [this](const std::string& r) {
                std::lock_guard lock(m_mutex);
                m_requests.push_back(r);
            });
            m_handler(peer, index);
        }
        m_active = kNoTestSocket;
        closeSocket(fd);
    }
}

ScriptServer::Handler answerAlways(std::string answer) {
    return [answer](Peer& peer, int) {
        while (!peer.readRequest().empty())
            peer.send(answer);
    };
}

} // namespace velmora::http::test
