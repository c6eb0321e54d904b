/*
 * Implements the test system helpers for Linux with POSIX calls, where a TestSocket holds a plain
 * file descriptor. Sockets are TCP over IPv4 and close on exec, so the programs that runProgram
 * starts through the shell do not inherit them.
 */
#include "test_system.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmora::testing {

namespace {

int fdOf(TestSocket socket) {
    return static_cast<int>(socket);
}

// Runs poll again with the full timeout after each EINTR, so a wait can last longer than
// timeoutMs. On a read wait, a hangup counts as ready (1), so that recv then returns 0.
int pollFor(TestSocket socket, short events, int timeoutMs) {
    pollfd p{fdOf(socket), events, 0};
    int r = ::poll(&p, 1, timeoutMs);
    while (r < 0 && errno == EINTR)
        r = ::poll(&p, 1, timeoutMs);
    if (r < 0)
        return -1;
    if (r == 0)
        return 0;
    if ((events & POLLOUT) && (p.revents & (POLLERR | POLLHUP)))
        return -1;
    return 1;
}

// The IPv4 address and port, as the socket calls take them.
sockaddr_in socketAddress(const std::string& address, int port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    // The port is cast to 16 bits, so callers pass 0 to 65535.
    sa.sin_port = htons(static_cast<unsigned short>(port));
    ::inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
    return sa;
}

} // namespace

TestSocket listenOn(const std::string& address, int port, int& boundPort) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return kNoTestSocket;
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa = socketAddress(address, port);
    // A backlog of 16 holds the connections that a one-at-a-time server has not yet accepted.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        return kNoTestSocket;
    }
    // Reads back the port actually bound, which is the system's choice when port is 0.
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    boundPort = ntohs(sa.sin_port);
    return fd;
}

TestSocket connectTo(const std::string& address, int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return kNoTestSocket;
    sockaddr_in sa = socketAddress(address, port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        ::close(fd);
        return kNoTestSocket;
    }
    return fd;
}

TestSocket acceptConnection(TestSocket listener) {
    // The accepted socket is set to close on exec here, because accept4 does not take that from
    // the listener.
    const int fd = ::accept4(fdOf(listener), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return kNoTestSocket;
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

int waitReadable(TestSocket socket, int timeoutMs) {
    return pollFor(socket, POLLIN, timeoutMs);
}

int waitWritable(TestSocket socket, int timeoutMs) {
    return pollFor(socket, POLLOUT, timeoutMs);
}

long receiveSome(TestSocket socket, char* data, std::size_t size) {
    return static_cast<long>(::recv(fdOf(socket), data, size, 0));
}

long sendSome(TestSocket socket, const char* data, std::size_t size, bool noWait) {
    // MSG_NOSIGNAL turns writing to a closed peer into an error return rather than a SIGPIPE that
    // would end the test process.
    const ssize_t n = ::send(fdOf(socket), data, size, MSG_NOSIGNAL | (noWait ? MSG_DONTWAIT : 0));
    // A full send buffer under noWait counts as zero bytes sent, not as a failure.
    if (n < 0 && noWait && (errno == EAGAIN || errno == EWOULDBLOCK))
        return 0;
    return static_cast<long>(n);
}

void shutdownSending(TestSocket socket) {
    ::shutdown(fdOf(socket), SHUT_WR);
}

void shutdownBoth(TestSocket socket) {
    ::shutdown(fdOf(socket), SHUT_RDWR);
}

void closeSocket(TestSocket socket) {
    ::close(fdOf(socket));
}

ProgramRun runProgram(const std::string& program, const std::string& arguments) {
    ProgramRun run;
    // The command line goes through the shell as one string, so the arguments are split and
    // expanded there.
    std::FILE* pipe = ::popen((program + " " + arguments + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return run;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;)
        run.out.append(buf, n);
    const int status = ::pclose(pipe);
    // Stays -1 when the program ended by a signal; a failed popen returns the default run, with
    // exit code -1 and no output.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

void setEnvironment(const char* name, const std::optional<std::string>& value) {
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
}

char pathListSeparator() {
    return ':';
}

} // namespace velmora::testing
