/*
 * Turns Set-Cookie values into stored cookies and builds the Cookie line of a request from them.
 * take splits a value at semicolons, reads attributes case-insensitively and reads dates through
 * parseCookieDate. It keeps a cookie only when its domain fits the sending host. headerFor drops
 * expired cookies before choosing those for the host and path. All times are milliseconds since
 * 1970, with `now` supplied by the caller.
 */
#include "http/cookies.h"

#include "http/answer.h"
#include "http/url.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>
#include <system_error>

namespace velmora::http {

namespace {

std::string upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string lowerCopy(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// At most 15 characters keep the digits within int64. One leading '-' is allowed, while '+',
// blanks or a lone '-' give none.
std::optional<std::int64_t> wholeNumber(const std::string& s) {
    if (s.empty() || s.size() > 15)
        return std::nullopt;
    std::int64_t n = 0;
    std::size_t i = s[0] == '-' ? 1 : 0;
    if (i == s.size())
        return std::nullopt;
    for (; i < s.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(s[i])))
            return std::nullopt;
        n = n * 10 + (s[i] - '0');
    }
    return s[0] == '-' ? -n : n;
}

struct TimeOfDay {
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// "H:M" or "H:M:S" at the start of a word, whatever follows; a number too
// large for an int makes the word no time.
std::optional<TimeOfDay> timeOfDay(std::string_view word) {
    const char* at = word.data();
    const char* const end = word.data() + word.size();
    const auto number = [&](int& value) {
        const auto [next, error] = std::from_chars(at, end, value);
        at = next;
        return error == std::errc{};
    };
    TimeOfDay time;
    // from_chars also takes a leading '-', so "-5:30" reads as hour -5; the range check in
    // parseCookieDate rejects it later.
    if (!number(time.hour) || at == end || *at++ != ':' || !number(time.minute))
        return std::nullopt;
    if (at != end && *at == ':') {
        ++at;
        const char* const secondsStart = at;
        int second = 0;
        // from_chars leaves `at` in place when no digit follows, so "8:49:" keeps second 0. It
        // moves past the digits only when they overflow.
        if (number(second))
            time.second = second;
        else if (at != secondsStart)
            return std::nullopt; // digits there, but too many
    }
    return time;
}

// The year is counted from March so the leap day falls last, each 400-year era holds 146097 days,
// and 719468 shifts the count to 1970-01-01. For 1970-01-01: era 4, doe 135080, and
// 4×146097+135080−719468 = 0.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

} // namespace

std::optional<std::int64_t> parseCookieDate(const std::string& text) {
    static const char* const months[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                         "jul", "aug", "sep", "oct", "nov", "dec"};
    // Split into words at blanks, commas and dashes; the time keeps its colons.
    std::vector<std::string> words;
    std::string word;
    for (char c : text + " ") {
        if (c == ' ' || c == ',' || c == '-' || c == '\t') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    int day = -1, month = -1, hour = -1, minute = 0, second = 0;
    std::int64_t year = -1;
    for (const std::string& w : words) {
        // A word with a colon is only ever a time; if timeOfDay rejects it, it is skipped rather
        // than read as a number.
        if (w.find(':') != std::string::npos) {
            if (const auto time = timeOfDay(w)) {
                hour = time->hour;
                minute = time->minute;
                second = time->second;
            }
            continue;
        }
        std::string lw = lowerCopy(w);
        bool isMonth = false;
        for (int i = 0; i < 12; ++i) {
            // Prefix match, so "Nov" and "November" both give 11.
            if (lw.rfind(months[i], 0) == 0) {
                month = i + 1;
                isMonth = true;
            }
        }
        if (isMonth)
            continue;
        auto n = wholeNumber(w);
        if (!n || *n < 0)
            continue;
        // The first number of at most two characters is the day, and the first other number is the
        // year. 0–69 become 2000–2069 and 70–99 become 1970–1999, so "06-Nov-94" gives day 6, year
        // 1994, while weekday names and "GMT" are skipped.
        if (w.size() <= 2 && day < 0)
            day = static_cast<int>(*n);
        else if (year < 0)
            year = *n < 70 ? *n + 2000 : (*n < 100 ? *n + 1900 : *n);
    }
    // Years past 9999 are no date a server means, and would overflow the count.
    if (day < 1 || day > 31 || month < 1 || year < 0 || year > 9999 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 60)
        return std::nullopt;
    // hour starts at -1, so a date without a time is rejected. For "Sun, 06 Nov 1994 08:49:37
    // GMT": 9075×86400 + 31777 = 784111777 s, returned ×1000.
    return (daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
            hour * 3600 + minute * 60 + second) *
           1000;
}

void CookieStore::take(const std::string& setCookie, const std::string& host, std::int64_t now) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        std::size_t semi = setCookie.find(';', start);
        // The loop pushes at least one piece, so pieces[0] exists even for an empty value.
        pieces.push_back(
            trimmed(setCookie.substr(start, semi == std::string::npos ? std::string::npos : semi - start)));
        if (semi == std::string::npos)
            break;
        start = semi + 1;
    }
    Cookie cookie;
    std::size_t eq = pieces[0].find('=');
    cookie.name = pieces[0].substr(0, eq);
    if (eq != std::string::npos)
        cookie.value = pieces[0].substr(eq + 1);
    // A first piece without '=' becomes a name with an empty value; an empty name drops the whole
    // cookie.
    if (cookie.name.empty())
        return;
    bool hasDomain = false, hasExpires = false;
    std::optional<std::int64_t> maxAge;
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        std::size_t e = pieces[i].find('=');
        std::string name = upper(trimmed(pieces[i].substr(0, e)));
        std::string value = e == std::string::npos ? std::string() : trimmed(pieces[i].substr(e + 1));
        if (name == "PATH") {
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            cookie.path = value;
            cookie.hasPath = true;
        } else if (name == "EXPIRES") {
            hasExpires = true;
            // An unreadable date still counts as Expires: it leaves expires empty and keeps
            // Max-Age from applying.
            cookie.expires = parseCookieDate(value);
        } else if (name == "DOMAIN") {
            cookie.domain = value;
            hasDomain = true;
        } else if (name == "SECURE") {
            cookie.secure = true;
        } else if (name == "MAX-AGE") {
            maxAge = wholeNumber(value);
        }
        // VERSION and COMMENT are read but change nothing.
    }
    // Max-Age is in seconds: at now 1000000 ms, Max-Age 60 gives 1060000. A value of 0 or below
    // gives an expiry that headerFor removes.
    if (maxAge && !hasExpires)
        cookie.expires = now + *maxAge * 1000;
    if (!hasDomain)
        cookie.domain = host;

    bool fits;
    if (isDottedQuad(host) || cookie.domain.empty() || cookie.domain[0] != '.') {
        fits = cookie.domain == host;
    } else {
        std::size_t dot = host.find('.');
        fits = dot != std::string::npos && cookie.domain == host.substr(dot);
    }
    if (!fits)
        return;
    // The same domain and name replace the stored cookie, whatever its path.
    for (Cookie& stored : m_cookies) {
        if (stored.domain == cookie.domain && stored.name == cookie.name) {
            stored = cookie;
            return;
        }
    }
    m_cookies.push_back(cookie);
}

std::string CookieStore::headerFor(const std::string& host, const std::string& path, std::int64_t now) {
    std::erase_if(m_cookies, [now](const Cookie& c) { return c.expires && *c.expires <= now; });
    std::vector<const Cookie*> sent;
    std::string lhost = lowerCopy(host);
    for (const Cookie& c : m_cookies) {
        if (lhost.find(lowerCopy(c.domain)) == std::string::npos)
            continue;
        // Only a cookie with a non-empty Path that prefixes the request path is sent; secure
        // cookies and empty values are left out too.
        if (!c.hasPath || c.path.empty() || path.compare(0, c.path.size(), c.path) != 0)
            continue;
        if (c.secure || c.value.empty())
            continue;
        sent.push_back(&c);
    }
    // Descending by path, and stable so equal paths keep their stored order; "/a/b" goes before
    // "/a".
    std::stable_sort(sent.begin(), sent.end(),
                     [](const Cookie* a, const Cookie* b) { return a->path > b->path; });
    std::string out;
    for (const Cookie* c : sent) {
        if (!out.empty())
            out += "; ";
        out += c->name + "=" + c->value;
    }
    return out;
}

} // namespace velmora::http
