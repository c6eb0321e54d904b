#include "playback/recording_relay.h"

#include "http/socket_system.h"

#include <chrono>
#include <fstream>
#include <optional>
#include <random>
#include <vector>

namespace velmora::playback {

namespace sys = http::system;

namespace {

// How long a wait lasts before the relay looks again whether it must stop,
// the recorder has ended or the file has grown.
constexpr int kStepMs = 100;
// A request head must come whole within this time and size.
constexpr int kRequestTimeoutMs = 5000;
constexpr std::size_t kMaxRequestHead = 8192;
// Players that may be served at once (a player opens one connection; a few
// more let it reconnect while the old one is still going away).
constexpr std::size_t kMaxConnections = 4;
constexpr std::size_t kChunk = 64 * 1024;
// A recorder may end before its player, started just after it, has come: the
// relay waits this long after the end for a first player.
constexpr int kLatePlayerMs = 3000;

const char kServedHead[] = "HTTP/1.0 200 OK\r\n"
                           "Content-Type: video/mp2t\r\n"
                           "Cache-Control: no-store\r\n"
                           "Connection: close\r\n"
                           "\r\n";
const char kRefusedHead[] = "HTTP/1.0 404 Not Found\r\n"
                            "Content-Length: 0\r\n"
                            "Connection: close\r\n"
                            "\r\n";

// 128 random bits as 32 lower-case hex digits.
std::string newToken() {
    std::random_device random;
    static const char digits[] = "0123456789abcdef";
    std::string token;
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t bits = random();
        for (int shift = 28; shift >= 0; shift -= 4)
            token += digits[(bits >> shift) & 0xf];
    }
    return token;
}

// The path of a request line "GET <path> HTTP/1.x"; empty for anything else.
std::string requestedPath(const std::string& head) {
    const std::string line = head.substr(0, head.find("\r\n"));
    const auto firstBlank = line.find(' ');
    if (firstBlank == std::string::npos || line.compare(0, firstBlank, "GET") != 0)
        return {};
    const auto secondBlank = line.find(' ', firstBlank + 1);
    if (secondBlank == std::string::npos || line.compare(secondBlank + 1, 7, "HTTP/1.") != 0)
        return {};
    return line.substr(firstBlank + 1, secondBlank - firstBlank - 1);
}

// Compares every character, so the time taken does not tell how much of a
// guess was right.
bool sameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

} // namespace

RecordingRelay::RecordingRelay(std::string filePath)
    : m_filePath(std::move(filePath))
    , m_token(newToken())
    , m_listener(sys::listenLoopback(m_port)) {
    m_listenThread = std::thread([this] { listen(); });
}

RecordingRelay::~RecordingRelay() {
    {
        const std::lock_guard<std::mutex> lock(m_guard);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_listenThread.join();
    // No connection is added any more: the listening thread has ended.
    for (Connection& connection : m_connections)
        connection.thread.join();
}

std::string RecordingRelay::address(const std::string& name) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + "/" + m_token + "/" + name;
}

void RecordingRelay::finish() {
    {
        const std::lock_guard<std::mutex> lock(m_guard);
        m_finishing = true;
    }
    m_wake.notify_all();
}

bool RecordingRelay::finished() const {
    if (!m_finishing || m_listening)
        return false;
    const std::lock_guard<std::mutex> lock(m_guard);
    for (const Connection& connection : m_connections)
        if (!connection.done)
            return false;
    return true;
}

void RecordingRelay::collectEnded() {
    const std::lock_guard<std::mutex> lock(m_guard);
    for (auto it = m_connections.begin(); it != m_connections.end();) {
        if (it->done) {
            it->thread.join();
            it = m_connections.erase(it);
        } else {
            ++it;
        }
    }
}

void RecordingRelay::listen() {
    std::optional<std::chrono::steady_clock::time_point> lateUntil;
    // Once the recorder has ended, players are taken only while the first
    // one may still be on its way.
    const auto closed = [&] {
        if (m_stopping)
            return true;
        if (!m_finishing)
            return false;
        const auto now = std::chrono::steady_clock::now();
        if (!lateUntil)
            lateUntil = now + std::chrono::milliseconds(kLatePlayerMs);
        return m_served || now > *lateUntil;
    };
    while (!closed()) {
        try {
            if (!sys::waitReady(m_listener, false, kStepMs))
                continue;
        } catch (const std::exception&) {
            break;
        }
        if (closed())
            break;
        const Handle socket = sys::acceptConnection(m_listener);
        if (socket == -1)
            continue;
        collectEnded();
        const std::lock_guard<std::mutex> lock(m_guard);
        if (m_connections.size() >= kMaxConnections || m_stopping) {
            sys::closeSocket(socket, false);
            continue;
        }
        Connection& connection = m_connections.emplace_back();
        connection.thread = std::thread([this, socket, &connection] { answer(socket, connection); });
    }
    // New players are refused from here on.
    sys::closeSocket(m_listener, false);
    m_listening = false;
}

void RecordingRelay::answer(Handle socket, Connection& connection) {
    try {
        if (readRequest(socket)) {
            m_served = true;
            if (sendAll(socket, kServedHead, sizeof kServedHead - 1))
                follow(socket);
        } else {
            sendAll(socket, kRefusedHead, sizeof kRefusedHead - 1);
        }
    } catch (const std::exception&) {
        // A failed wait ends this connection only.
    }
    sys::closeSocket(socket, true);
    connection.done = true;
}

bool RecordingRelay::readRequest(Handle socket) {
    std::string head;
    char buffer[1024];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRequestTimeoutMs);
    while (head.find("\r\n\r\n") == std::string::npos) {
        if (m_stopping || head.size() > kMaxRequestHead || std::chrono::steady_clock::now() > deadline)
            return false;
        if (!sys::waitReady(socket, false, kStepMs))
            continue;
        int error = 0;
        const long n = sys::receiveSome(socket, buffer, sizeof buffer, false, error);
        if (n == 0 || (n < 0 && error != http::kErrWouldBlock))
            return false;
        if (n > 0)
            head.append(buffer, static_cast<std::size_t>(n));
    }
    const std::string path = requestedPath(head);
    const std::string prefix = "/" + m_token;
    if (path.size() < prefix.size() || !sameText(path.substr(0, prefix.size()), prefix))
        return false;
    return path.size() == prefix.size() || path[prefix.size()] == '/';
}

bool RecordingRelay::sendAll(Handle socket, const char* data, std::size_t size) {
    while (size > 0) {
        if (m_stopping)
            return false;
        int error = 0;
        const long n = sys::sendSome(socket, data, size, error);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
        } else if (n < 0 && error == http::kErrWouldBlock) {
            sys::waitReady(socket, true, kStepMs);
        } else {
            return false;
        }
    }
    return true;
}

bool RecordingRelay::pause() {
    std::unique_lock<std::mutex> lock(m_guard);
    m_wake.wait_for(lock, std::chrono::milliseconds(kStepMs), [this] { return m_stopping.load(); });
    return !m_stopping;
}

void RecordingRelay::follow(Handle socket) {
    std::ifstream file;
    std::vector<char> buffer(kChunk);
    std::streamoff sent = 0;
    for (;;) {
        // Looked at before the read: once the recorder has ended, a read that
        // finds nothing more means everything it wrote has been sent.
        const bool recorderEnded = m_finishing;
        if (!file.is_open()) {
            file.open(m_filePath, std::ios::binary);
            if (!file.is_open()) {
                if (recorderEnded || !pause())
                    return;
                continue;
            }
        }
        file.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto count = static_cast<std::size_t>(file.gcount());
        sent += static_cast<std::streamoff>(count);
        if (file.eof()) {
            // The end for now: the recorder goes on writing. The seek makes
            // the next read ask the file again (some C libraries otherwise
            // keep answering the end they found once).
            file.clear();
            file.seekg(sent);
        } else if (!file) {
            return;
        }
        if (count > 0) {
            if (!sendAll(socket, buffer.data(), count))
                return;
        } else if (recorderEnded || !pause()) {
            return;
        }
    }
}

} // namespace velmora::playback
