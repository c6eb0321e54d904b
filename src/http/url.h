#pragma once

#include <string>

namespace velmora::http {

// A URL divided into its pieces, used exactly as they stand (no percent-decoding), except the
// user name and the password: their "%XX" escapes are decoded, so that any password can travel
// inside a URL (see encodeUserInfo).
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

// A user name or password made fit to stand before the "@" of a URL: every byte other than a
// letter, a digit, "-._~!$&'()*+,;=" or ":" becomes "%XX" (upper-case hex). Letters and digits,
// and every text that needs no escape, come out unchanged.
std::string encodeUserInfo(const std::string& text);
// The value of a hexadecimal digit (either case); -1 for any other byte.
int hexValue(char c);
// Decodes each "%XX" (two hex digits) into its byte; anything else stays as it is.
std::string decodePercent(const std::string& text);

// Resolves a path that does not begin with "/" against `current`, applying "." and ".." segments.
std::string resolvePath(const std::string& current, const std::string& relative);

// True for four dot-separated decimal numbers, each 0 to 255.
bool isDottedQuad(const std::string& host, unsigned char (*bytes)[4] = nullptr);

} // namespace velmora::http
