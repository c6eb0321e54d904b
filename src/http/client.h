#pragma once

// Contract of the HTTP client used by the windows. The HTTP work may refine the
// internals but keeps these names and meanings.

#include "platform/failure.h"
#include "platform/output_file.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace velmora::http {

enum class WorkMode { Read, Write };

// A failed request. For an answer that is not a success (protocol error) the
// message is the status line and status/body carry the answer.
class Error : public Failure {
public:
    Error(const std::string& message, int status = 0, std::string body = {}, bool protocol = false)
        : Failure(message)
        , m_status(status)
        , m_body(std::move(body))
        , m_protocol(protocol) {}
    int status() const { return m_status; }
    const std::string& body() const { return m_body; }
    bool isProtocolError() const { return m_protocol; }

private:
    int m_status;
    std::string m_body;
    bool m_protocol;
};

// Where a body goes: memory, a file, ... Written from its current position on;
// after the body it is cut right after it.
class Destination {
public:
    virtual ~Destination() = default;
    virtual std::int64_t position() const = 0;
    virtual void seek(std::int64_t position) = 0;
    virtual void write(const char* data, std::size_t size) = 0;
    // Make room for `size` more bytes (a hint).
    virtual void reserve(std::int64_t size) { (void)size; }
    // Cut the destination at the current position.
    virtual void truncate() = 0;
};

class MemoryDestination : public Destination {
public:
    std::int64_t position() const override;
    void seek(std::int64_t position) override;
    void write(const char* data, std::size_t size) override;
    void reserve(std::int64_t size) override;
    void truncate() override;
    const std::string& bytes() const { return m_bytes; }
    std::string& bytes() { return m_bytes; }

private:
    std::string m_bytes;
    std::size_t m_pos = 0;
};

// Writes to a file, replacing it. Throws IoFailure when it cannot be created.
class FileDestination : public Destination {
public:
    explicit FileDestination(const std::string& path);
    ~FileDestination() override;
    std::int64_t position() const override;
    void seek(std::int64_t position) override;
    void write(const char* data, std::size_t size) override;
    void truncate() override;

private:
    OutputFile m_file;
    std::int64_t m_pos = 0;
};

class Client;

// Keeps the windows alive while a request waits: `process` dispatches every
// pending window message. One anti-freeze is in effect per process: the last
// one created, until it is destroyed.
class AntiFreeze {
public:
    explicit AntiFreeze(std::function<void()> process);
    ~AntiFreeze();
    AntiFreeze(const AntiFreeze&) = delete;
    AntiFreeze& operator=(const AntiFreeze&) = delete;
    bool active = true;
    int idleTimeOutMs = 250;
    void process() const;
    static AntiFreeze* inEffect();
    // Puts this one in effect again: a wait that watches something of its own
    // creates an anti-freeze for its time, which leaves none in effect when
    // it is destroyed.
    void reinstate();
    // Waits keep the windows alive only on the thread that created the anti-freeze.
    bool actsOnThisThread() const;

private:
    std::function<void()> m_process;
    std::size_t m_thread = 0;
};

// The Basic credentials a client sends once it has them (its credential record). Values are kept
// without leading and trailing blanks and control characters.
class Authentication {
public:
    const std::string& username() const { return m_username; }
    const std::string& password() const { return m_password; }
    void setUsername(const std::string& username);
    void setPassword(const std::string& password);
    // The realm of the first challenge read, without its quotes.
    const std::string& realm() const { return m_realm; }
    void setRealm(const std::string& realm) { m_realm = realm; }
    // "Basic " + Base64 of username:password.
    std::string headerValue() const;

private:
    std::string m_username;
    std::string m_password;
    std::string m_realm;
};

std::string base64Encode(const std::string& bytes);

struct RequestSettings {
    std::string contentType = "text/html";
    std::string accept = "text/html, */*";
    std::string userAgent = "Mozilla/3.0 (compatible; Indy Library)";
    std::string username;
    std::string password;
    bool basicAuthentication = false;
};

// The most bytes a request takes in an answer's body, by what the answer is for.
inline constexpr std::int64_t kSignatureBodyLimit = 1024;             // a detached signature
inline constexpr std::int64_t kTextBodyLimit = 1024 * 1024;           // a version or feature text
inline constexpr std::int64_t kPageBodyLimit = 4 * 1024 * 1024;       // a page of the receiver
inline constexpr std::int64_t kDownloadBodyLimit = 256 * 1024 * 1024; // a program or an installer

// The most interim answers ("100 Continue") read before the real one.
inline constexpr int kMaxInterimAnswers = 10;

class Client {
public:
    Client();
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    RequestSettings request;
    int authRetries = 3;
    int maxLineLength = 16384;
    int recvBufferSize = 32768;
    // The longest silence while a body without length or chunks is read up to the close.
    int untilCloseTimeoutMs = 30000;

    // Challenge handler: may set request.username/password and `handled`; with `handled` set, the
    // request is tried with the credentials left in authentication().
    std::function<void(Client& sender, bool& handled)> onAuthorization;
    std::function<void(WorkMode mode, std::int64_t max)> onWorkBegin;
    std::function<void(WorkMode mode, std::int64_t count)> onWork;
    std::function<void(WorkMode mode)> onWorkEnd;

    // GET; the body as 8-bit text. Throws Error, also for a body of more than `maxBodyBytes`
    // (negative: no limit), of which nothing past the limit is stored.
    std::string get(const std::string& url, std::int64_t maxBodyBytes = kPageBodyLimit);
    // GET into a destination. Throws Error, as above.
    void get(const std::string& url, Destination& destination, std::int64_t maxBodyBytes = kPageBodyLimit);
    // Close the connection when open.
    void disconnect();
    bool connected() const;
    // True while a request of this client is in progress.
    bool busy() const;
    // The status code of the last answer read (a 401 whose body was handed
    // back as the answer included); 0 before the first answer of a request.
    int responseCode() const;
    // The credential record; nullptr until the client has one.
    Authentication* authentication();

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

} // namespace velmora::http
