#pragma once

// A small HTTP server on the loopback address for the download tests. Each
// path gets a scripted answer; every answer closes its connection.

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmora::testing {

struct Reply {
    enum class Body {
        Length,     // Content-Length and the whole body
        Chunked,    // the body in chunks of `chunkSize`
        UntilClose, // no length: the body, then the connection closes
        Short,      // announces `announced` bytes, sends the body (fewer), closes
        Stall,      // announces the body, sends half of it, then waits until the server stops
    };
    std::string status = "200 OK";
    std::string body;
    Body mode = Body::Length;
    std::size_t chunkSize = 1000;
    std::size_t announced = 0;
};

class ScriptServer {
public:
    ScriptServer();
    ~ScriptServer();
    ScriptServer(const ScriptServer&) = delete;
    ScriptServer& operator=(const ScriptServer&) = delete;

    // Answers GET `path`; unknown paths get 404.
    void serve(const std::string& path, Reply reply);
    void serve(const std::string& path, const std::string& body) { serve(path, Reply{"200 OK", body}); }
    // "http://127.0.0.1:<port>"
    std::string base() const;
    // The paths requested so far, in order.
    std::vector<std::string> requests() const;
    // Ends every stalled answer.
    void stop();

private:
    void acceptLoop();
    void answer(int fd);

    int m_listen = -1;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stop = false;
    std::map<std::string, Reply> m_replies;
    std::vector<std::string> m_requests;
    std::thread m_acceptThread;
    std::vector<std::thread> m_connections;
};

} // namespace velmora::testing
