#pragma once

// The HTTP client used by the windows and the receiver link.

#include "http/authentication.h"
#include "http/destination.h"
#include "http/error.h"
#include "http/request_settings.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace velmora::http {

enum class WorkMode { Read, Write };

// The most bytes a request takes in an answer's body, by what the answer is for.
inline constexpr std::int64_t kSignatureBodyLimit = 1024;             // a detached signature
inline constexpr std::int64_t kTextBodyLimit = 1024 * 1024;           // a version or feature text
inline constexpr std::int64_t kPageBodyLimit = 4 * 1024 * 1024;       // a page of the receiver
inline constexpr std::int64_t kDownloadBodyLimit = 256 * 1024 * 1024; // a program or an installer
inline constexpr std::int64_t kNoBodyLimit = -1; // a body streamed to a file of any length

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
