#include "http/url.h"

#include <algorithm>
#include <vector>

namespace velmora::http {

Url parseUrl(std::string text) {
    std::replace(text.begin(), text.end(), '\\', '/');
    Url url;
    std::string pathPart;
    bool absolute = false;
    if (auto sep = text.find("://"); sep != std::string::npos) {
        absolute = true;
        url.protocol = text.substr(0, sep);
        std::string rest = text.substr(sep + 3);
        std::string authority;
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
            if (auto colon = userInfo.find(':'); colon != std::string::npos) {
                url.username = userInfo.substr(0, colon);
                url.password = userInfo.substr(colon + 1);
            } else {
                url.username = userInfo;
            }
            if (url.username.empty())
                url.password.clear();
        }
        if (auto colon = hostPart.find(':'); colon != std::string::npos) {
            url.host = hostPart.substr(0, colon);
            url.port = hostPart.substr(colon + 1);
        } else {
            url.host = hostPart;
        }
    } else {
        pathPart = text;
    }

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
    if (auto hash = url.document.find('#'); hash != std::string::npos)
        url.document.erase(hash);
    else if (auto hash2 = url.params.find('#'); hash2 != std::string::npos)
        url.params.erase(hash2);
    return url;
}

std::string resolvePath(const std::string& current, const std::string& relative) {
    std::string joined = current;
    if (joined.empty() || joined.back() != '/')
        joined += '/';
    joined += relative;
    std::vector<std::string> segments;
    std::size_t start = 0;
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
        if (s == ".") {
            if (last)
                kept.emplace_back();
            continue;
        }
        if (s == "..") {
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
        while (i < host.size() && host[i] >= '0' && host[i] <= '9') {
            value = value * 10 + (host[i] - '0');
            if (value > 255)
                return false;
            ++i;
        }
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
    if (bytes)
        std::copy(out, out + 4, *bytes);
    return true;
}

} // namespace velmora::http
