#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora::http {

struct Cookie {
    std::string name;
    std::string value;
    std::string domain;
    std::string path;
    bool hasPath = false;
    bool secure = false;
    std::optional<std::int64_t> expires; // milliseconds since 1970 (UTC); none: kept for the run
};

// Milliseconds since 1970 (UTC) of a cookie date ("Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94
// 08:49:37 GMT", "Sun Nov  6 08:49:37 1994"); none when it cannot be read.
std::optional<std::int64_t> parseCookieDate(const std::string& text);

// Cookies received, sent back to the hosts and paths they belong to.
class CookieStore {
public:
    // Takes one Set-Cookie value received from `host`; `now` in milliseconds since 1970.
    void take(const std::string& setCookie, const std::string& host, std::int64_t now);
    // Drops expired cookies and gives the Cookie line value for a request (empty: none).
    std::string headerFor(const std::string& host, const std::string& path, std::int64_t now);
    const std::vector<Cookie>& cookies() const { return m_cookies; }

private:
    std::vector<Cookie> m_cookies;
};

} // namespace velmora::http
