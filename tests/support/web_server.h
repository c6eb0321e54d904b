#pragma once

// A small web server on loopback for the window tests, standing in for the
// receiver's web interface or the update server: a scripted answer for each
// path, Basic credentials of user "root" when a password is set, and every
// request recorded with its credentials. Each connection gets a thread of its
// own (browsers open several at once) and one answer, then it is closed.

#include "loopback_server.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace velmora::testing {

struct WebAnswer {
    enum class Body {
        Length,     // Content-Length and the whole body
        Chunked,    // the body in chunks of `chunkSize`
        UntilClose, // no length: the body, then the connection closes
        Short,      // announces `announced` bytes, sends the body (fewer), closes
        Stall,      // announces the body, sends half of it, then waits until the server stops
    };
    int status = 200;
    std::string contentType = "text/plain"; // no Content-Type line when empty
    std::string body;
    int delayMs = 0;     // wait before answering
    bool hangUp = false; // close without any answer
    Body framing = Body::Length;
    std::size_t chunkSize = 1000;
    std::size_t announced = 0;
};

struct WebRequest {
    std::string path;          // the request target, as sent
    std::string authorization; // the Authorization value; empty when none came
};

class WebServer {
public:
    WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    int port() const { return m_server.port(); }
    // "127.0.0.1:PORT"
    std::string address() const { return m_server.address(); }
    // "http://127.0.0.1:PORT"
    std::string base() const { return m_server.base(); }
    std::string url(const std::string& path) const { return m_server.url(path); }

    // Every request must carry Basic credentials of "root" and `password`, else it is refused
    // (401 with kRefusalBody). Empty: no credentials are asked for.
    void requirePassword(const std::string& password);
    // The answer to GET `path` from now on; unknown paths get 404.
    void answer(const std::string& path, const WebAnswer& answer);
    // A 200 answer with this body (text/plain).
    void answer(const std::string& path, const std::string& body);
    // Answers used once each, in order, before the answer of the path.
    void answerOnce(const std::string& path, const WebAnswer& answer);

    std::vector<WebRequest> requests() const;
    // The paths requested so far, in order.
    std::vector<std::string> paths() const;
    int count(const std::string& path) const;

    // Ends every stalled or delayed answer and accepts no more connections.
    void stop() { m_server.stop(); }

    static constexpr const char* kRefusalBody =
        "<html><head><title>Error 401</title></head><body><h1>Error 401: Unauthorized</h1></body></html>\n";

private:
    void handle(Peer& peer);
    WebAnswer answerFor(const WebRequest& request, std::string& password);

    mutable std::mutex m_mutex;
    std::string m_password;
    std::map<std::string, WebAnswer> m_answers;
    std::map<std::string, std::vector<WebAnswer>> m_once;
    std::vector<WebRequest> m_seen;
    // Last: it stops, and so ends every handler, before the routes go.
    LoopbackServer m_server;
};

// Base64 of `bytes` (standard alphabet, with padding).
std::string base64(const std::string& bytes);

} // namespace velmora::testing
