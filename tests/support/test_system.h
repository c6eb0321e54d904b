#pragma once

// The few system calls the tests make themselves (loopback sockets for the
// scripted servers, running a program, the environment), once for each
// operating system (linux/test_system.cpp, windows/test_system.cpp).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace velmora::testing {

// ---- Loopback sockets ----
using TestSocket = std::intptr_t;
inline constexpr TestSocket kNoTestSocket = -1;

// A listening TCP socket on address:port (0: a free port); kNoTestSocket when
// it cannot listen. `boundPort` receives the port it listens on.
TestSocket listenOn(const std::string& address, int port, int& boundPort);
// A connection to address:port; kNoTestSocket when it cannot be made.
TestSocket connectTo(const std::string& address, int port);
// The next connection, with Nagle's delay off; kNoTestSocket on failure.
TestSocket acceptConnection(TestSocket listener);
// Waits at most `timeoutMs` for data (or the peer's close) to read: 1 when
// there is some, 0 when the time ran out, -1 on failure.
int waitReadable(TestSocket socket, int timeoutMs);
// Waits at most `timeoutMs` to be able to send: 1 ready, 0 time ran out,
// -1 when the connection has failed or been closed.
int waitWritable(TestSocket socket, int timeoutMs);
// Receives what has arrived (blocking when nothing has): the count, 0 when the
// peer has closed, -1 on failure.
long receiveSome(TestSocket socket, char* data, std::size_t size);
// Sends what fits (blocking when nothing fits, unless `noWait`): the count;
// 0 when `noWait` and nothing fits; -1 on failure.
long sendSome(TestSocket socket, const char* data, std::size_t size, bool noWait = false);
// Ends the sending side, or both sides.
void shutdownSending(TestSocket socket);
void shutdownBoth(TestSocket socket);
void closeSocket(TestSocket socket);

// ---- Programs ----
struct ProgramRun {
    int exitCode = -1;
    std::string out; // what it wrote on standard output, byte for byte
};
// Runs `program` with the argument text (split as the system's shell splits
// it), standard error discarded, and waits for it to end.
ProgramRun runProgram(const std::string& program, const std::string& arguments);

// ---- Environment ----
// Sets (or, without a value, removes) an environment variable of this
// process, which the programs it starts inherit.
void setEnvironment(const char* name, const std::optional<std::string>& value);
// The separator of the folders in PATH.
char pathListSeparator();

} // namespace velmora::testing
