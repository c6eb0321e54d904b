/*
 * Runs HTTP GET requests over one reusable socket connection. get marks the client busy and calls
 * run. For each attempt, run resolves the URL against the last target (prepare), reuses or reopens
 * the connection (openConnection), sends the request with credentials and cookies (writeRequest),
 * and reads heads until one is final (readAnswer). A 2xx body goes to the destination, a 401 may
 * be met with Basic credentials, and other answers become an Error through fail. Impl also serves
 * as the WorkSink for readBody, turning nested transfers into one begin, work and end sequence of
 * client callbacks.
 */
#include "http/client.h"

#include "http/answer.h"
#include "http/cookies.h"
#include "http/memory_destination.h"
#include "http/reader.h"
#include "http/socket.h"
#include "http/url.h"

#include <chrono>
#include <optional>

namespace velmora::http {

namespace {

// A failed answer's body is read with this limit of silence on each wait.
constexpr int kFailedBodyTimeoutMs = 2000;
// How often a challenge handler that reports success without a user name is asked again.
constexpr int kMaxHandlerAsks = 3;

const char* const kBusy = "A request is already in progress on this connection.";

std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Accepts only 1 to 9 plain digits, so the value cannot overflow; a sign, a blank or an empty text
// gives none.
std::optional<long> decimal(const std::string& text) {
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

} // namespace

struct Client::Impl : WorkSink {
    explicit Impl(Client& client)
        : self(client) {}

    Client& self;
    Socket socket;
    std::unique_ptr<Reader> reader;
    std::string connHost;
    std::string connPort;

    // Current target, kept from one request to the next.
    std::string protocol;
    std::string host;
    std::string port;
    std::string path;
    std::string document;
    std::string params;

    std::optional<Authentication> record;
    bool realmRead = false;
    CookieStore cookies;
    // Set by get for the whole request; a nested get made while it is set fails with kBusy.
    bool busy = false;
    int responseCode = 0;

    struct WorkState {
        // Nesting depth of begin calls; only the outermost begin and end reach the callbacks.
        int level = 0;
        std::int64_t max = 0;
        std::int64_t count = 0;
    } readWork;

    enum class Challenge { Fail, Accept };

    // The body limit of the request in progress.
    std::int64_t maxBodyBytes = -1;

    void run(const std::string& url, Destination& destination);
    BodyBounds bounds(int timeoutMs) const { return {timeoutMs, self.untilCloseTimeoutMs, maxBodyBytes}; }
    void prepare(const std::string& url);
    void openConnection();
    void writeRequest();
    Head readAnswer();
    Challenge answerChallenge(const Head& head, int& attempts);
    [[noreturn]] void fail(const Head& head);
    void finish(const Head& head);
    void closeConnection() { socket.close(); }

    void begin(std::int64_t max) override;
    void work(std::int64_t bytes) override;
    void end() override;
};

void Client::Impl::prepare(const std::string& text) {
    Url url = parseUrl(text);
    // Credentials in the URL replace those in the request settings; a URL without them leaves the
    // settings unchanged.
    if (!url.username.empty()) {
        self.request.username = url.username;
        self.request.password = url.password;
    }
    // An absolute path replaces the previous one, and a relative one is resolved against the
    // previous request's path.
    path = !url.path.empty() && url.path[0] == '/' ? url.path : resolvePath(path, url.path);
    document = url.document;
    params = url.params;
    // A URL without a host never goes to the host of an earlier request.
    host = url.host;
    protocol = url.protocol.empty() ? "http" : url.protocol;
    // When the URL has no port, an earlier non-default port is kept: after a request to port 8080,
    // a URL with no port still goes to 8080. A previous port of 80, 443, 0 or a non-number falls
    // back to the protocol's default.
    if (!url.port.empty()) {
        port = url.port;
    } else {
        auto current = decimal(port);
        if (!current || *current == 0 || *current == 80 || *current == 443) {
            if (equalsNoCase(protocol, "http"))
                port = "80";
            else if (equalsNoCase(protocol, "https"))
                port = "443";
            else
                throw Error("");
        }
    }
    // https gets past the port choice and then fails here, so only http requests go on.
    if (equalsNoCase(protocol, "https"))
        throw Error("IOHandler value is not valid");
}

void Client::Impl::openConnection() {
    // Host names compare without case; a different host or port drops the open connection.
    if (!equalsNoCase(host, connHost) || port != connPort) {
        closeConnection();
        connHost = host;
        connPort = port;
    }
    if (socket.isOpen()) {
        // Whatever the server did while the connection was idle: a close ends it on this side too.
        try {
            // Probes an idle connection for 1 ms. If it is readable but nothing can be fetched,
            // the server closed it; any error also closes it, so the request goes over a fresh
            // connection.
            if (socket.waitReadable(1)) {
                std::size_t before = reader->buffered();
                if (!reader->fetch() && reader->buffered() == before)
                    closeConnection();
            }
        } catch (const Error&) {
            closeConnection();
        }
        if (reader->peerClosed())
            closeConnection();
    }
    if (!socket.isOpen()) {
        auto number = decimal(connPort);
        if (!number)
            throw Error("'" + connPort + "' is not a valid integer value");
        // The reader is rebuilt only when the line length or receive size settings changed;
        // otherwise it is reset and reattached.
        if (!reader || reader->maxLineLength() != static_cast<std::size_t>(self.maxLineLength) ||
            reader->blockSize() != static_cast<std::size_t>(self.recvBufferSize))
            reader = std::make_unique<Reader>(self.maxLineLength, self.recvBufferSize);
        reader->reset();
        reader->attach(&socket);
        socket.connect(connHost, static_cast<int>(*number));
    }
}

void Client::Impl::writeRequest() {
    const RequestSettings& r = self.request;
    // The credential record is made once from the settings when Basic authentication is on, and is
    // then sent with every later request.
    if (!record && r.basicAuthentication) {
        record.emplace();
        record->setUsername(r.username);
        record->setPassword(r.password);
    }
    std::string bytes = "GET " + path + document + params + " HTTP/1.1\r\n";
    if (!r.contentType.empty())
        bytes += "Content-Type: " + r.contentType + "\r\n";
    // The port appears in Host only when it is not 80.
    bytes += "Host: " + host + (port != "80" ? ":" + port : std::string()) + "\r\n";
    if (!r.accept.empty())
        bytes += "Accept: " + r.accept + "\r\n";
    if (!r.userAgent.empty())
        bytes += "User-Agent: " + r.userAgent + "\r\n";
    if (record)
        bytes += "Authorization: " + record->headerValue() + "\r\n";
    // Adds cookies stored from earlier answers that match this host and path at the current time.
    std::string cookieLine = cookies.headerFor(host, path, nowMs());
    if (!cookieLine.empty())
        bytes += "Cookie: " + cookieLine + "\r\n";
    bytes += "\r\n";
    socket.sendAll(bytes);
}

Head Client::Impl::readAnswer() {
    // 100 Continue heads are skipped, up to kMaxInterimAnswers, and cookies are taken from every
    // head, interim ones included.
    for (int interim = 0;; ++interim) {
        if (interim > kMaxInterimAnswers)
            throw Error("The server sent more than " + std::to_string(kMaxInterimAnswers) +
                        " interim answers (100 Continue) before its answer.");
        Head head = readHead(*reader);
        for (const auto& [name, value] : head.headers)
            if (equalsNoCase(name, "Set-Cookie") || equalsNoCase(name, "Set-Cookie2"))
                cookies.take(value, host, nowMs());
        if (head.status != 100)
            return head;
    }
}

Client::Impl::Challenge Client::Impl::answerChallenge(const Head& head, int& attempts) {
    // authRetries bounds how many 401s are answered within one run; attempts is kept across the
    // passes of run's loop.
    if (attempts >= self.authRetries)
        return Challenge::Fail;
    ++attempts;
    std::vector<std::string> challenges = head.values("WWW-Authenticate");
    // Without a record, a Basic challenge must be on offer or the 401 fails; the match is on the
    // first word, without case.
    if (!record) {
        bool basic = false;
        for (const std::string& c : challenges)
            if (equalsNoCase(c.substr(0, c.find(' ')), "Basic")) {
                basic = true;
                break;
            }
        if (!basic)
            return Challenge::Fail;
        record.emplace();
    }
    if (!self.onAuthorization)
        return Challenge::Fail;
    record->setUsername(self.request.username);
    record->setPassword(self.request.password);
    for (const std::string& c : challenges) {
        // Only the first challenge starting with Basic supplies the realm, and this test is
        // case-sensitive.
        if (c.rfind("Basic", 0) != 0)
            continue;
        std::string realm;
        std::size_t blank = c.find(' ');
        std::string rest = blank == std::string::npos ? std::string() : c.substr(blank + 1);
        std::size_t start = 0;
        for (;;) {
            std::size_t sep = rest.find(", ", start);
            std::string pair = rest.substr(start, sep == std::string::npos ? std::string::npos : sep - start);
            std::size_t eq = pair.find('=');
            if (eq != std::string::npos && equalsNoCase(pair.substr(0, eq), "realm")) {
                std::string value = pair.substr(eq + 1);
                // The realm is its value with the first and last characters dropped: realm="Files"
                // gives Files.
                realm = value.size() >= 2 ? value.substr(1, value.size() - 2) : std::string();
                break;
            }
            if (sep == std::string::npos)
                break;
            start = sep + 2;
        }
        // The realm is stored once per client, from the first challenge read.
        if (!realmRead) {
            record->setRealm(realm);
            realmRead = true;
        }
        break;
    }
    // The handler is asked only while the user name is empty, and at most kMaxHandlerAsks times.
    // Whatever it leaves in the record is copied into the request settings, which also turns Basic
    // authentication on for later requests.
    for (int asks = 0;; ++asks) {
        if (!record->username().empty())
            return Challenge::Accept;
        if (asks >= kMaxHandlerAsks)
            return Challenge::Fail;
        record->setUsername(self.request.username);
        record->setPassword(self.request.password);
        bool handled = false;
        self.onAuthorization(self, handled);
        if (!handled)
            return Challenge::Fail;
        self.request.basicAuthentication = true;
        self.request.username = record->username();
        self.request.password = record->password();
    }
}

void Client::Impl::finish(const Head& head) {
    // The connection is kept only when it is open, the peer has not closed, and the answer allows
    // reuse.
    if (!socket.isOpen() || reader->peerClosed() || !head.keepsConnection())
        closeConnection();
}

void Client::Impl::fail(const Head& head) {
    // The error page is read into memory with a 2-second silence limit and carried in the thrown
    // Error.
    MemoryDestination body;
    try {
        readBody(*reader, head, body, *this, bounds(kFailedBodyTimeoutMs));
    } catch (const Error& e) {
        // An error page larger than the request takes still fails as what
        // the server said, without its page; the rest of it is never read
        // as the next answer.
        if (maxBodyBytes < 0 || e.what() != bodyTooLargeMessage(maxBodyBytes))
            throw;
        closeConnection();
        throw Error(head.statusLine, head.status, std::string(), true);
    }
    finish(head);
    throw Error(head.statusLine, head.status, std::move(body.bytes()), true);
}

void Client::Impl::run(const std::string& url, Destination& destination) {
    // The start position lets a retried 401 overwrite whatever a cut-short earlier answer wrote.
    const std::int64_t start = destination.position();
    int attempts = 0;
    for (;;) {
        prepare(url);
        openConnection();
        bool written = false;
        bool answered = false;
        try {
            writeRequest();
            written = true;
            Head head = readAnswer();
            responseCode = head.status;
            // A head cut short by the close leaves nothing more to read on this connection.
            if (head.closedInHead)
                socket.close();
            const int d = head.status / 100;
            const std::string* location = head.find("Location");
            // Any 3xx except 304, or any answer with a non-empty Location, fails instead of being
            // followed.
            if ((d == 3 && head.status != 304) || (location && !location->empty())) {
                answered = true;
                fail(head);
            }
            if (d == 2) {
                // A 2xx whose head was cut short has no body that can be read.
                if (head.closedInHead)
                    throw Error("Undefined situation");
                if (head.status != 204)
                    readBody(*reader, head, destination, *this, bounds(-1));
                destination.truncate();
                finish(head);
                return;
            }
            // A 401 whose challenge is accepted is taken as the answer: its body goes to the
            // destination and the run ends without a new request, unless the head was cut short.
            if (head.status == 401 && answerChallenge(head, attempts) == Challenge::Accept) {
                if (!head.closedInHead) {
                    readBody(*reader, head, destination, *this, bounds(-1));
                    destination.truncate();
                    finish(head);
                    return;
                }
                // The server closed within the answer: ask again with the new credentials.
                destination.seek(start);
                closeConnection();
                continue;
            }
            answered = true;
            fail(head);
        } catch (const Error& e) {
            // An answer cut short leaves its rest on the connection: never read it as the next answer.
            if (written && !(answered && e.isProtocolError()))
                closeConnection();
            throw;
        } catch (...) {
            // Any other exception after the request was sent also drops the connection.
            if (written)
                closeConnection();
            throw;
        }
    }
}

void Client::Impl::begin(std::int64_t max) {
    // Nested begins only deepen the level; the counters and the callback belong to the outermost
    // transfer.
    if (readWork.level++ > 0)
        return;
    readWork.max = max;
    readWork.count = 0;
    if (self.onWorkBegin) {
        try {
            self.onWorkBegin(WorkMode::Read, max);
        } catch (...) {
            // A throwing onWorkBegin resets the level, since the Transfer whose constructor failed
            // never calls end.
            readWork.level = 0;
            throw;
        }
    }
}

void Client::Impl::work(std::int64_t bytes) {
    if (readWork.level <= 0)
        return;
    // count accumulates across the outermost transfer, so onWork receives the running total, not
    // the block size.
    readWork.count += bytes;
    if (self.onWork)
        self.onWork(WorkMode::Read, readWork.count);
}

void Client::Impl::end() {
    // An end without a begin is ignored, and onWorkEnd fires only when the outermost transfer
    // ends.
    if (readWork.level <= 0 || --readWork.level > 0)
        return;
    if (self.onWorkEnd)
        self.onWorkEnd(WorkMode::Read);
}

Client::Client()
    : m(std::make_unique<Impl>(*this)) {}

Client::~Client() = default;

std::string Client::get(const std::string& url, std::int64_t maxBodyBytes) {
    MemoryDestination destination;
    get(url, destination, maxBodyBytes);
    return std::move(destination.bytes());
}

void Client::get(const std::string& url, Destination& destination, std::int64_t maxBodyBytes) {
    if (m->busy)
        throw Error(kBusy);
    m->busy = true;
    m->maxBodyBytes = maxBodyBytes;
    m->responseCode = 0;
    // Release clears busy on every exit from get, thrown errors included.
    struct Release {
        bool& flag;
        ~Release() { flag = false; }
    } release{m->busy};
    m->run(url, destination);
}

void Client::disconnect() {
    m->closeConnection();
}

bool Client::connected() const {
    return m->socket.isOpen();
}

bool Client::busy() const {
    return m->busy;
}

int Client::responseCode() const {
    return m->responseCode;
}

Authentication* Client::authentication() {
    // Null until a record exists, which happens once Basic authentication is on or a Basic
    // challenge is met.
    return m->record ? &*m->record : nullptr;
}

} // namespace velmora::http
