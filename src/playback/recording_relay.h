#pragma once

// The relay between the recorder and the player in the record-and-play mode.
//
// A player given the file that the recorder is writing plays it only up to
// the end it finds when it opens it, and stops there while the file grows on.
// The relay serves that file to the player instead, over HTTP on the loopback
// address, as one endless answer that follows the file as it grows, and ends
// the answer once the recorder has ended and everything it wrote was sent.
// Only requests whose path begins with the relay's token, 128 random bits
// made anew for each relay, are served: other programs of this computer can
// reach the port but cannot guess the address. Standard library and sockets
// only.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <thread>

namespace velmora::playback {

class RecordingRelay {
public:
    // Starts serving `filePath` (which need not exist yet: the recorder may
    // not have made it). Throws http::SocketError when it cannot listen.
    explicit RecordingRelay(std::string filePath);
    // Stops at once: every connection is closed, its threads have ended.
    ~RecordingRelay();
    RecordingRelay(const RecordingRelay&) = delete;
    RecordingRelay& operator=(const RecordingRelay&) = delete;

    // What the player is given: "http://127.0.0.1:" + port + "/" + token +
    // "/" + `name` (the name only shows in the player's title).
    std::string address(const std::string& name) const;
    int port() const { return m_port; }
    const std::string& token() const { return m_token; }

    // The recorder has ended: each answer ends once it has sent everything
    // the file holds, and no new connection is taken (unless no player has
    // come yet: the first may still come for a few seconds).
    void finish();
    // finish() was called and every answer has ended.
    bool finished() const;

private:
    using Handle = std::intptr_t;
    struct Connection {
        std::thread thread;
        std::atomic<bool> done{false};
    };

    void listen();
    void answer(Handle socket, Connection& connection);
    // Reads the request head; true when it asks for this relay's token.
    bool readRequest(Handle socket);
    // Sends every byte; false when the player went away or the relay stopped.
    bool sendAll(Handle socket, const char* data, std::size_t size);
    // Sends the file from its start, following it as it grows; returns when
    // the recorder has ended and all was sent, or the player went away.
    void follow(Handle socket);
    // Waits a moment for the file to grow; false once the relay stops.
    bool pause();
    // Ends the connections whose threads are done.
    void collectEnded();

    std::string m_filePath;
    std::string m_token;
    int m_port = 0;
    Handle m_listener;
    std::atomic<bool> m_finishing{false};
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_listening{true};
    std::atomic<bool> m_served{false}; // a player has asked with the token
    mutable std::mutex m_guard;
    std::condition_variable m_wake;
    std::list<Connection> m_connections;
    std::thread m_listenThread;
};

} // namespace velmora::playback
