#pragma once

#include <string>

namespace velmora::http {

// A URL divided into its pieces, used exactly as they stand (no percent-decoding).
struct Url {
    std::string protocol;
    std::string username;
    std::string password;
    std::string host;
    std::string port;
    std::string path;     // up to and including the last "/" before the parameters
    std::string document; // between the path and the parameters
    std::string params;   // from the "?" (or "=") on, without a "#" part
};

Url parseUrl(std::string text);

// Resolves a path that does not begin with "/" against `current`, applying "." and ".." segments.
std::string resolvePath(const std::string& current, const std::string& relative);

// True for four dot-separated decimal numbers, each 0 to 255.
bool isDottedQuad(const std::string& host, unsigned char (*bytes)[4] = nullptr);

} // namespace velmora::http
