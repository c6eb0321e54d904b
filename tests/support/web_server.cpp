/*
 * Serves scripted HTTP answers on a loopback port, one request per connection, each on a thread of
 * its own. Tests register answers per path: answers for a single use are queued ahead of fixed
 * ones, and an optional password is required as Basic authorization for the user root. Each
 * connection reads a head and takes the target and Authorization value from it. It then records
 * the request and picks an answer under m_mutex. Finally it applies any delay or hang-up, checks
 * the password and writes the status, headers and body in the framing the answer asks for.
 */
#include "web_server.h"

#include <cstdio>
#include <stdexcept>

namespace velmora::testing {

namespace {

const char* reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        // A code not listed here still gets a reason phrase, so the status line keeps its three
        // parts.
        return "Status";
    }
}

// The request target and the Authorization value of a request head.
WebRequest parse(const std::string& head) {
    WebRequest request;
    const auto firstSpace = head.find(' ');
    // For "GET /a HTTP/1.1", the target is "/a"; a head without two spaces leaves the path empty.
    const auto secondSpace = firstSpace == std::string::npos ? firstSpace : head.find(' ', firstSpace + 1);
    if (secondSpace != std::string::npos)
        request.path = head.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    // The leading CRLF limits the match to the start of a header line; the name match is
    // case-sensitive.
    const std::string field = "\r\nAuthorization: ";
    if (const auto at = head.find(field); at != std::string::npos) {
        const auto from = at + field.size();
        request.authorization = head.substr(from, head.find("\r\n", from) - from);
    }
    return request;
}

// A body of 10 bytes with chunkSize 4 gives chunks of 4, 4 and 2 bytes, with sizes in hex, then
// the empty chunk that ends the body.
std::string chunked(const std::string& body, std::size_t chunkSize) {
    std::string out;
    for (std::size_t at = 0; at < body.size(); at += chunkSize) {
        const std::string chunk = body.substr(at, chunkSize);
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
        out += size + chunk + "\r\n";
    }
    return out + "0\r\n\r\n";
}

} // namespace

WebServer::WebServer()
    : m_server([this](Peer& peer, int) { handle(peer); }, "127.0.0.1", 0,
               LoopbackServer::Serving::Concurrent) {
    if (!m_server.listening())
        throw std::runtime_error("cannot listen on the loopback address");
}

void WebServer::requirePassword(const std::string& password) {
    std::lock_guard lock(m_mutex);
    m_password = password;
}

void WebServer::answer(const std::string& path, const WebAnswer& answer) {
    std::lock_guard lock(m_mutex);
    m_answers[path] = answer;
}

void WebServer::answer(const std::string& path, const std::string& body) {
    answer(path, WebAnswer{.body = body});
}

void WebServer::answerOnce(const std::string& path, const WebAnswer& answer) {
    std::lock_guard lock(m_mutex);
    m_once[path].push_back(answer);
}

std::vector<WebRequest> WebServer::requests() const {
    std::lock_guard lock(m_mutex);
    return m_seen;
}

std::vector<std::string> WebServer::paths() const {
    std::vector<std::string> out;
    for (const auto& request : requests())
        out.push_back(request.path);
    return out;
}

int WebServer::count(const std::string& path) const {
    int n = 0;
    for (const auto& request : requests())
        n += request.path == path;
    return n;
}

// Every request is recorded before an answer is chosen, including those later refused for a wrong
// password. Answers for a single use come out first in, first out, ahead of the fixed answer for
// the path.
WebAnswer WebServer::answerFor(const WebRequest& request, std::string& password) {
    std::lock_guard lock(m_mutex);
    m_seen.push_back(request);
    password = m_password;
    if (auto once = m_once.find(request.path); once != m_once.end() && !once->second.empty()) {
        WebAnswer answer = once->second.front();
        once->second.erase(once->second.begin());
        return answer;
    }
    if (auto fixed = m_answers.find(request.path); fixed != m_answers.end())
        return fixed->second;
    return {404, "text/html", "<html><body>Not Found</body></html>"};
}

void WebServer::handle(Peer& peer) {
    const std::string head = peer.readRequest();
    if (head.empty())
        return;
    const WebRequest request = parse(head);
    std::string password;
    const WebAnswer answer = answerFor(request, password);
    // The delay comes before both the hang-up and the password check; a stop during the delay ends
    // the connection with nothing sent.
    if (answer.delayMs > 0 && !peer.sleepMs(answer.delayMs))
        return;
    if (answer.hangUp)
        return;
    // The expected value is the standard Basic form, such as "Basic " followed by the base64 of
    // "root:" plus the password.
    if (!password.empty() && request.authorization != "Basic " + base64("root:" + password)) {
        peer.send("HTTP/1.1 401 Unauthorized\r\nConnection: close\r\nContent-Type: text/html\r\n"
                  "WWW-Authenticate: Basic realm=\"dreambox\"\r\n\r\n" +
                  std::string(kRefusalBody));
        peer.finish();
        return;
    }

    std::string out = "HTTP/1.1 " + std::to_string(answer.status) + " " + reason(answer.status) +
                      "\r\nConnection: close\r\n";
    const std::string type = answer.contentType.empty() ? "" : "Content-Type: " + answer.contentType + "\r\n";
    const std::string& body = answer.body;
    switch (answer.framing) {
    case WebAnswer::Body::Length:
        out += "Content-Length: " + std::to_string(body.size()) + "\r\n" + type + "\r\n" + body;
        break;
    case WebAnswer::Body::Chunked:
        out += "Transfer-Encoding: chunked\r\n" + type + "\r\n" + chunked(body, answer.chunkSize);
        break;
    case WebAnswer::Body::UntilClose:
        out += type + "\r\n" + body;
        break;
    case WebAnswer::Body::Short:
        // Announces answer.announced bytes but sends the whole body, whatever its length.
        out += "Content-Length: " + std::to_string(answer.announced) + "\r\n" + type + "\r\n" + body;
        break;
    case WebAnswer::Body::Stall:
        // A body of 10 bytes is announced as 10, but only its first 5 bytes are sent; the
        // connection then stays open for up to a minute or until the server stops.
        out += "Content-Length: " + std::to_string(body.size()) + "\r\n" + type + "\r\n" +
               body.substr(0, body.size() / 2);
        peer.send(out);
        peer.sleepMs(60000);
        return;
    }
    peer.send(out);
    peer.finish();
}

// Standard base64 with '=' padding: "ab" gives the 24 bits 0x616200, which split into the indexes
// 24, 22 and 8, so "YWI=".
std::string base64(const std::string& bytes) {
    static const char* const alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                           static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += {alphabet[v >> 18 & 63], alphabet[v >> 12 & 63], alphabet[v >> 6 & 63], alphabet[v & 63]};
    }
    // One byte left gives two characters and "==", two bytes left give three characters and "=".
    if (i + 1 == bytes.size()) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        out += {alphabet[v >> 18 & 63], alphabet[v >> 12 & 63], '=', '='};
    } else if (i + 2 == bytes.size()) {
        const unsigned v =
            static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += {alphabet[v >> 18 & 63], alphabet[v >> 12 & 63], alphabet[v >> 6 & 63], '='};
    }
    return out;
}

} // namespace velmora::testing
