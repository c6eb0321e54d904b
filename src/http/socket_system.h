#pragma once

// The calls of the operating system's socket interface that the connection
// makes, one implementation per system (socket_posix.cpp, socket_winsock.cpp).
// Every failure is reported with its WinSock error number.

#include "http/socket.h"

#include <cstddef>
#include <string>

namespace velmora::http::system {

using Handle = Socket::Handle;

// The IPv4 address (network order) the system's resolver gives for a name;
// false when it gives none.
bool lookUpHost(const std::string& host, unsigned int& address);

// A new TCP socket that does not block. Throws SocketError.
Handle openStream();

// Starts connecting to address:port. Returns 0 when connected at once,
// kErrWouldBlock while the connection is being made, or the error number.
int startConnect(Handle socket, unsigned int address, int port);

// Waits at most `timeoutMs` (negative: without limit) until a connection that
// is being made has succeeded or failed. True when it has. Throws SocketError.
bool waitConnectDone(Handle socket, int timeoutMs);

// The outcome of a finished connect: 0, or its error number.
int connectOutcome(Handle socket);

// Prepares a connected socket for sending and receiving.
void connected(Handle socket);

// Waits at most `timeoutMs` (negative: without limit) until the socket can be
// written (`writing`) or has data or the peer's close to read. Throws SocketError.
bool waitReady(Handle socket, bool writing, int timeoutMs);

// Sends what fits now: the count sent, or -1 with the error number in `error`.
long sendSome(Handle socket, const char* data, std::size_t size, int& error);

// Receives what has arrived: the count (0: the peer has closed), or -1 with the
// error number in `error` (kErrWouldBlock when nothing is there yet). With
// `block` the call may wait for data itself.
long receiveSome(Handle socket, char* data, std::size_t size, bool block, int& error);

// A new TCP socket that does not block, listening on the loopback address
// (127.0.0.1) only, at a port the system chooses: returned in `port`. Throws
// SocketError.
Handle listenLoopback(int& port);

// The next connection waiting on a listening socket, not blocking; kNoSocket
// when none waits. Wait for one with waitReady (not writing).
Handle acceptConnection(Handle listener);

// Closes the socket, shutting its sending side down first when asked.
void closeSocket(Handle socket, bool shutDownSending);

} // namespace velmora::http::system
