#pragma once

#include <functional>
#include <string>

namespace velmora {

// The desktop's media controls: the program offers itself as a media player
// that the media keys, the desktop's player applet and tools like playerctl
// drive (on Linux through MPRIS 2 on the session bus). The program says what
// plays; the desktop's commands come back to it in the program's own thread,
// after the desktop has had its answer.
class MediaControls {
public:
    enum class Command { Play, Pause, PlayPause, Stop, Next, Previous };
    using Handler = std::function<void(Command)>;

    // What the program plays, as the desktop shows it.
    struct State {
        bool playing = false;
        std::string channel;  // the tuned channel's name (UTF-8); empty: none yet
        std::string nowOn;    // what is on it now (UTF-8); may be empty
        std::string trackKey; // tells one channel from another (any bytes)
        bool operator==(const State&) const = default;
    };

    virtual ~MediaControls() = default;
    // Offers the controls; false, with `why`, when the system has no place
    // for them (no session bus, say): the program then runs without.
    virtual bool start(Handler handler, std::string& why) = 0;
    // What plays now; told to the desktop when it changed.
    virtual void publish(const State& state) = 0;
    // Withdraws the controls (closing): no command comes after this returns.
    virtual void stop() = 0;
};

} // namespace velmora
