/*
 * Splits URL text into the fields of Url. Around that it provides percent-encoding and decoding of
 * user info, joining of a relative path onto a current one, and a check for a dotted-quad IPv4
 * address. parseUrl takes an authority (user info, host, port) only when the text contains "://".
 * It decodes only the user name and password, with decodePercent, which undoes encodeUserInfo.
 * resolvePath and isDottedQuad stand alone; resolveHost uses isDottedQuad to skip the resolver for
 * numeric hosts.
 */
#include "http/url.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace velmora::http {

Url parseUrl(std::string text) {
    // Backslashes count as slashes everywhere, in user info and parameters too.
    std::replace(text.begin(), text.end(), '\\', '/');
    Url url;
    std::string pathPart;
    bool absolute = false;
    // Without "://", all the text is path, document and parameters. Protocol, host and port stay
    // empty, and the path gets no leading "/".
    if (auto sep = text.find("://"); sep != std::string::npos) {
        absolute = true;
        url.protocol = text.substr(0, sep);
        std::string rest = text.substr(sep + 3);
        std::string authority;
        // The authority ends at the first "/". That slash belongs to neither part, and the path
        // gets it back below.
        if (auto slash = rest.find('/'); slash != std::string::npos) {
            authority = rest.substr(0, slash);
            pathPart = rest.substr(slash + 1);
        } else {
            authority = rest;
        }
        std::string hostPart = authority;
        if (auto at = authority.find('@'); at != std::string::npos) {
            std::string userInfo = authority.substr(0, at);
            hostPart = authority.substr(at + 1);
            // The first ":" of the user info splits it: "u:p:q" gives user "u" and password "p:q".
            if (auto colon = userInfo.find(':'); colon != std::string::npos) {
                url.username = userInfo.substr(0, colon);
                url.password = userInfo.substr(colon + 1);
            } else {
                url.username = userInfo;
            }
            // A password without a user name is dropped.
            if (url.username.empty())
                url.password.clear();
            url.username = decodePercent(url.username);
            url.password = decodePercent(url.password);
        }
        // Host and port split at the first ":". The port stays text and may be empty.
        if (auto colon = hostPart.find(':'); colon != std::string::npos) {
            url.host = hostPart.substr(0, colon);
            url.port = hostPart.substr(colon + 1);
        } else {
            url.host = hostPart;
        }
    } else {
        pathPart = text;
    }

    // Parameters begin at the first "?", or, failing that, at the first "=". "a/b=1" gives path
    // "a/", document "b" and params "=1".
    std::size_t paramsAt = pathPart.find('?');
    if (paramsAt == std::string::npos)
        paramsAt = pathPart.find('=');
    if (paramsAt == std::string::npos)
        paramsAt = pathPart.size();
    url.params = pathPart.substr(paramsAt);
    std::string beforeParams = pathPart.substr(0, paramsAt);
    std::size_t lastSlash = beforeParams.rfind('/');
    std::size_t docAt = lastSlash == std::string::npos ? 0 : lastSlash + 1;
    url.path = (absolute ? "/" : "") + beforeParams.substr(0, docAt);
    url.document = beforeParams.substr(docAt);
    // A fragment is cut from the document when it holds a "#", else from the params. A "#" in the
    // path stays.
    if (auto hash = url.document.find('#'); hash != std::string::npos)
        url.document.erase(hash);
    else if (auto hash2 = url.params.find('#'); hash2 != std::string::npos)
        url.params.erase(hash2);
    return url;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

namespace {

bool keptInUserInfo(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    // Bytes of 128 and above are never in this set, so they are always escaped.
    return std::string_view("-._~!$&'()*+,;=:").find(static_cast<char>(c)) != std::string_view::npos;
}

} // namespace

std::string encodeUserInfo(const std::string& text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (keptInUserInfo(byte)) {
            out += c;
        } else {
            out += '%';
            // High nibble first: a space (0x20) becomes "%20", and "@" becomes "%40".
            out += digits[byte >> 4];
            out += digits[byte & 15];
        }
    }
    return out;
}

std::string decodePercent(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both hex digits must be present. "a%2Fb" gives "a/b", while "%2" and "%zz" are copied
        // unchanged.
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
            hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string resolvePath(const std::string& current, const std::string& relative) {
    std::string joined = current;
    if (joined.empty() || joined.back() != '/')
        joined += '/';
    joined += relative;
    std::vector<std::string> segments;
    std::size_t start = 0;
    // The <= lets a trailing "/" yield a final empty segment, which is kept so that the result
    // ends in "/" again.
    while (start <= joined.size()) {
        std::size_t slash = joined.find('/', start);
        if (slash == std::string::npos)
            slash = joined.size();
        segments.push_back(joined.substr(start, slash - start));
        start = slash + 1;
    }
    // segments[0] is the empty piece before the leading "/"; the last piece follows the last "/".
    std::vector<std::string> kept;
    for (std::size_t i = 1; i < segments.size(); ++i) {
        const std::string& s = segments[i];
        bool last = i + 1 == segments.size();
        // A final "." or ".." still leaves an empty last segment, so "/a/b" joined with ".." gives
        // "/a/".
        if (s == ".") {
            if (last)
                kept.emplace_back();
            continue;
        }
        if (s == "..") {
            // ".." at the root is ignored: "/" joined with "../x" gives "/x".
            if (!kept.empty())
                kept.pop_back();
            if (last)
                kept.emplace_back();
            continue;
        }
        kept.push_back(s);
    }
    std::string out;
    for (std::size_t i = 0; i < kept.size(); ++i)
        out += "/" + kept[i];
    return out.empty() ? "/" : out;
}

bool isDottedQuad(const std::string& host, unsigned char (*bytes)[4]) {
    int part = 0;
    std::size_t i = 0;
    unsigned char out[4] = {};
    while (part < 4) {
        std::size_t begin = i;
        int value = 0;
        // Leading zeros are read as decimal, so "010" gives 10. The check inside the loop also
        // stops long digit runs before they overflow.
        while (i < host.size() && host[i] >= '0' && host[i] <= '9') {
            value = value * 10 + (host[i] - '0');
            if (value > 255)
                return false;
            ++i;
        }
        // Each part needs a digit, so "1..2.3" and "" fail.
        if (i == begin)
            return false;
        out[part++] = static_cast<unsigned char>(value);
        if (part < 4) {
            if (i >= host.size() || host[i] != '.')
                return false;
            ++i;
        }
    }
    if (i != host.size())
        return false;
    // `bytes` is written only on success.
    if (bytes)
        std::copy(out, out + 4, *bytes);
    return true;
}

} // namespace velmora::http
