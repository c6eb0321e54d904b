#pragma once

// A small HTTP server on loopback standing in for the receiver's web
// interface in window tests: fixed answers per path, Basic credentials of
// user "root" when a password is set, every request recorded.

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmora::testing {

struct MiniAnswer {
    int status = 200;
    std::string contentType = "text/plain";
    std::string body;
    int delayMs = 0;     // wait before answering
    bool hangUp = false; // close without any answer
};

struct SeenRequest {
    std::string path;
    std::string authorization;
};

class MiniReceiver {
public:
    MiniReceiver();
    ~MiniReceiver();
    MiniReceiver(const MiniReceiver&) = delete;
    MiniReceiver& operator=(const MiniReceiver&) = delete;

    int port() const { return m_port; }
    // "127.0.0.1:port"
    std::string address() const;
    // Empty: no credentials asked for.
    void requirePassword(const std::string& password);
    void answer(const std::string& path, const MiniAnswer& answer);
    // Answers used once each, in order, before the fixed answer of the path.
    void answerOnce(const std::string& path, const MiniAnswer& answer);
    std::vector<SeenRequest> requests() const;
    int count(const std::string& path) const;

    static constexpr const char* kRefusalBody =
        "<html><head><title>Error 401</title></head><body><h1>Error 401: Unauthorized</h1></body></html>\n";

private:
    void serve();
    void handle(int fd);

    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::vector<std::thread> m_workers;
    mutable std::mutex m_mutex;
    std::string m_password;
    std::map<std::string, MiniAnswer> m_answers;
    std::map<std::string, std::vector<MiniAnswer>> m_once;
    std::vector<SeenRequest> m_seen;
};

} // namespace velmora::testing
