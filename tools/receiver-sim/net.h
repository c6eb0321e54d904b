#pragma once

// Small HTTP/1.x server pieces on POSIX sockets: request parsing, answer
// formatting, loopback listeners with one thread per connection.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace velmora::sim {

using Header = std::pair<std::string, std::string>;

struct Request {
    std::string method;
    std::string target;  // as sent: path and query
    std::string version; // "HTTP/1.0", "HTTP/1.1"
    std::string rawPath; // target up to '?', undecoded
    std::string path;    // rawPath, percent-decoded
    std::string query;   // after '?', undecoded
    std::vector<Header> headers;

    // Value of the first header of that name (any case), or nullptr.
    const std::string* header(std::string_view name) const;
};

// Parses a request head (request line, header lines). False when the request
// line is not "METHOD target HTTP/1.x".
bool parseRequest(std::string_view head, Request& out);

std::string percentDecode(std::string_view text, bool plusIsSpace);
std::map<std::string, std::string> parseQuery(std::string_view query);

const char* reasonPhrase(int status);

// Status line with the given version, the header lines sorted by name, an
// empty line and the body.
std::string formatAnswer(const std::string& version, int status, std::vector<Header> headers,
                         std::string_view body);

// Credentials of a "Basic" Authorization header as "user:password"; false
// when the header is missing or not Basic.
bool basicCredentials(const Request& request, std::string& userColonPassword);

std::string base64Encode(std::string_view bytes);
bool base64Decode(std::string_view text, std::string& bytes);

// Opens a listening socket on 127.0.0.1 (port 0: any free port). Throws
// std::runtime_error.
int listenLoopback(int port);
int boundPort(int fd);

// Sends everything unless the peer goes away, `stop` is raised or no byte
// could be sent for `stallMs` (negative: wait as long as it takes).
bool sendAll(int fd, std::string_view data, const std::atomic<bool>& stop, int stallMs = 30000);

// Sends everything unless the peer goes away or `cancelled` returns true;
// waits as long as the peer takes to read.
bool sendAllUntil(int fd, std::string_view data, const std::function<bool()>& cancelled);

// Reads a request head: up to the empty line, or only the first line when
// `firstLineOnly`. False on close, overflow, timeout or stop.
bool readHead(int fd, std::string& head, const std::atomic<bool>& stop, int timeoutMs, bool firstLineOnly);

// Sleeps in small steps; false when `stop` was raised meanwhile.
bool sleepUnlessStopped(int ms, const std::atomic<bool>& stop);

// Waits until the peer closes its side or `stop` is raised.
void waitForPeerClose(int fd, const std::atomic<bool>& stop);

// Waits up to `ms` for the peer; true when it has closed its side (what it
// sent meanwhile is read and dropped).
bool peerClosed(int fd, int ms);

// Reads what the peer has sent and closes, so that the close is a clean FIN.
void drainAndClose(int fd);

// Owns a connected socket; closes it cleanly when it goes out of scope.
class Connection {
public:
    explicit Connection(int fd)
        : m_fd(fd) {}
    ~Connection() { drainAndClose(m_fd); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// One line on standard error, whole.
void logLine(const std::string& line);

// A loopback listener that runs `handler` on its own thread for each
// connection; the handler owns the descriptor and closes it.
class TcpServer {
public:
    using Handler = std::function<void(int fd)>;

    TcpServer(std::string name, Handler handler);
    ~TcpServer();
    TcpServer(const TcpServer&) = delete;
    TcpServer& operator=(const TcpServer&) = delete;

    void listen(int port);
    int port() const { return m_port; }
    void start();
    // Stops accepting, raises `stopping()` and waits for the connections to end.
    void stop();
    const std::atomic<bool>& stopping() const { return m_stop; }
    const std::string& name() const { return m_name; }

private:
    void acceptLoop();

    std::string m_name;
    Handler m_handler;
    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_acceptThread;
    std::mutex m_mutex;
    std::condition_variable m_idle;
    int m_active = 0;
};

} // namespace velmora::sim
