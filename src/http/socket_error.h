#pragma once

#include "http/error.h"

#include <string>

namespace velmora::http {

// Error numbers of the socket interface the messages use (WinSock numbering).
enum : int {
    kErrInterrupted = 10004,
    kErrWouldBlock = 10035,
    kErrConnAborted = 10053,
    kErrConnReset = 10054,
    kErrShutdown = 10058,
    kErrHostNotFound = 11001,
};

// "Socket Error # N\r\ntext".
std::string socketErrorMessage(int code);

// A failed send, receive, resolve or connect, with its socket error number.
class SocketError : public Error {
public:
    explicit SocketError(int code)
        : Error(socketErrorMessage(code))
        , m_code(code) {}
    int code() const { return m_code; }

private:
    int m_code;
};

} // namespace velmora::http
