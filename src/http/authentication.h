#pragma once

#include <string>

namespace velmora::http {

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

} // namespace velmora::http
