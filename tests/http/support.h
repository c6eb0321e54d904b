#pragma once

#include "http/client.h"
#include "loopback_server.h"

#include <string>

namespace velmora::http::test {

using velmora::testing::answerAlways;
using velmora::testing::LoopbackServer;
using velmora::testing::Peer;

inline const std::string kAgentLines =
    "Accept: text/html, */*\r\nUser-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n";

// The request the client writes for `target` to `hostLine`, with optional extra lines
// (Authorization, Cookie) before the empty line.
inline std::string expectedRequest(const std::string& target, const std::string& hostLine,
                                   const std::string& extra = {}) {
    return "GET " + target + " HTTP/1.1\r\nContent-Type: text/html\r\nHost: " + hostLine + "\r\n" +
           kAgentLines + extra + "\r\n";
}

// The main window's client: Basic authentication on and a challenge handler that, like the
// window's, puts "root" and the password into the request credentials.
inline void makeMainClient(Client& client, const std::string& password, int* handlerCalls = nullptr) {
    client.request.basicAuthentication = true;
    client.onAuthorization = [password, handlerCalls](Client& sender, bool& handled) {
        (void)handled;
        if (handlerCalls)
            ++*handlerCalls;
        sender.request.basicAuthentication = true;
        sender.request.username = "root";
        sender.request.password = password;
    };
}

inline std::string okAnswer(const std::string& body, const std::string& extra = {}) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extra + "\r\n" +
           body;
}

// The message of the failure `call` raises, or "(no failure)".
template <typename F> std::string failureOf(F&& call) {
    try {
        call();
    } catch (const Error& e) {
        return e.what();
    }
    return "(no failure)";
}

} // namespace velmora::http::test
