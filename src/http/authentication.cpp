/*
 * Builds Basic credentials. Usernames and passwords are trimmed on entry, and headerValue joins
 * them with a colon and Base64-encodes the result using the standard alphabet with '=' padding.
 */
#include "http/authentication.h"

#include "http/answer.h"

namespace velmora::http {

std::string base64Encode(const std::string& bytes) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Each whole 3-byte group gives four characters; for example, "Man" gives "TWFu".
    for (; i + 2 < bytes.size(); i += 3) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                     static_cast<unsigned char>(bytes[i + 1]) << 8 | static_cast<unsigned char>(bytes[i + 2]);
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        out += alphabet[v >> 6 & 63];
        out += alphabet[v & 63];
    }
    // One or two leftover bytes are padded with '=': "ab" gives "YWI=", and "a" gives "YQ==".
    if (i < bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        out += i + 1 < bytes.size() ? alphabet[v >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

void Authentication::setUsername(const std::string& username) {
    m_username = trimmed(username);
}

void Authentication::setPassword(const std::string& password) {
    m_password = trimmed(password);
}

std::string Authentication::headerValue() const {
    return "Basic " + base64Encode(m_username + ":" + m_password);
}

} // namespace velmora::http
