#pragma once

// The one-step zap: the receiver is switched to a channel, then watched until
// it plays that channel with the stream's real PIDs, so that the player can
// be started on it. The waits are bounded and keep the windows alive (through
// the HTTP client's anti-freeze). Standard library only.

#include "platform/clock.h"
#include "receiver/channel_directory.h"

#include <functional>
#include <string>

namespace velmora {

namespace http {
class Client;
}

struct ZapOutcome {
    enum class Kind {
        Changed,    // the receiver plays the channel, its PIDs known
        NotChanged, // the receiver kept its channel (refused it: locked on the receiver, or no channel)
        TimedOut,   // no answer, or no real PIDs, within the bound
        Failed,     // a request failed: `message`
        Cancelled,  // cancel() was called (the program is closing)
    };
    Kind kind = Kind::Failed;
    std::string message;
    std::string streamAddress; // the /video.m3u answer, for Changed
};

class ChannelZap {
public:
    struct Timing {
        int totalMs = 20000; // the whole zap, the zap request itself included
        int paceMs = 250;    // between two looks at the receiver
        // The receiver switches before it answers the zap; a current service
        // that is not the new channel this long after the answer means it
        // kept its channel.
        int refusedAfterMs = 1000;
        // Once the receiver plays the channel, its stream's PIDs come as soon
        // as it has read the channel's PMT (a few hundred ms): the receiver
        // is looked at this shorter pace for a while, so that the player
        // starts soon after them, then at the usual pace again.
        int pidsPaceMs = 50;
        int pidsQuickForMs = 2000;
    };

    ChannelZap(Clock& clock, http::Client& client, ReceiverUrl url);

    Timing timing;
    // A request to the receiver failed: the path asked for and the message.
    std::function<void(const std::string& path, const std::string& message)> requestFailed;

    // Zaps to `reference` and waits. Never throws.
    ZapOutcome zapTo(const std::string& reference);
    // Ends a zap that waits (called while it waits, from the windows' events).
    void cancel();
    bool running() const { return m_running; }

private:
    std::string ask(const std::string& path);
    // Waits `ms`, keeping the windows alive; false when the zap was cancelled.
    bool pause(int ms);

    Clock& m_clock;
    http::Client& m_client;
    ReceiverUrl m_url;
    bool m_running = false;
    bool m_cancelled = false;
    bool m_overdue = false;
    std::int64_t m_deadlineMs = 0;
};

} // namespace velmora
