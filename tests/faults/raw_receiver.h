#pragma once

// A loopback web server that answers each path with fixed bytes: a receiver
// whose answers are not what a real one sends (binary bytes, huge texts).
// No credentials are asked for; every connection is closed after its answer.

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace velmora::testing {

class RawReceiver {
public:
    RawReceiver();
    ~RawReceiver();
    RawReceiver(const RawReceiver&) = delete;
    RawReceiver& operator=(const RawReceiver&) = delete;

    // "127.0.0.1:PORT"
    std::string address() const;
    // A 200 answer with this type and body (with its length) for the path.
    void answer(const std::string& path, const std::string& contentType, const std::string& body);
    int requests(const std::string& path) const;

private:
    void serve();
    void handle(int fd);

    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::map<std::string, std::string> m_answers; // path -> whole answer
    std::map<std::string, int> m_counts;
};

} // namespace velmora::testing
