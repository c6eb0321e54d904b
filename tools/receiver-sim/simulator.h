#pragma once

// The receiver (web interface and stream server) and the update server, each
// on its own loopback port.

#include "options.h"
#include "platform/json_text.h"

#include <chrono>
#include <memory>
#include <string>

namespace velmora::sim {

class Simulator {
public:
    explicit Simulator(Options options);
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Opens the ports and starts serving. Throws std::runtime_error.
    void start();
    // Ends every connection and closes the ports.
    void stop();

    int receiverPort() const;
    int streamPort() const;
    int updatePort() const;
    int moviePort() const;            // the recordings' stream server
    std::string updateKey() const;    // Base64 Ed25519 public key
    std::string controlToken() const; // secret part of the control path
    // {"receiver":P,"stream":P,"movie":P,"update":P,"update_key":"...","control":"..."}
    std::string readyLine() const;
    // When the stream of the running service first named its real PIDs in
    // /video.m3u: the last zap, plus the PMT delay in effect now.
    std::chrono::steady_clock::time_point realPidsSince() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

using velmora::jsonString;

} // namespace velmora::sim
