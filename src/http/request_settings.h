#pragma once

#include <string>

namespace velmora::http {

// What every request of a client sends, and the credentials it offers.
struct RequestSettings {
    std::string contentType = "text/html";
    std::string accept = "text/html, */*";
    std::string userAgent = "Mozilla/3.0 (compatible; Indy Library)";
    std::string username;
    std::string password;
    bool basicAuthentication = false;
};

} // namespace velmora::http
