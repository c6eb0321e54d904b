#pragma once

#include "platform/failure.h"

#include <string>
#include <utility>

namespace velmora::http {

// A failed request. For an answer that is not a success (protocol error) the
// message is the status line and status/body carry the answer.
class Error : public Failure {
public:
    Error(const std::string& message, int status = 0, std::string body = {}, bool protocol = false)
        : Failure(message)
        , m_status(status)
        , m_body(std::move(body))
        , m_protocol(protocol) {}
    int status() const { return m_status; }
    const std::string& body() const { return m_body; }
    bool isProtocolError() const { return m_protocol; }

private:
    int m_status;
    std::string m_body;
    bool m_protocol;
};

// The messages of a connection that ended or stayed silent.
inline const char* const kClosedGracefully = "Connection Closed Gracefully.";
inline const char* const kNotConnected = "Not Connected";
inline const char* const kReadTimeout = "Read Timeout";

} // namespace velmora::http
