#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace velmora {

// Turns a player's video window into the desktop background: full screen,
// below every other window, on every workspace, out of the task bar and the
// pager. The window is looked for as soon as the player has been started and
// taken the moment it appears, and kept so while the player runs; the caller
// is never kept waiting.
class DesktopBackground {
public:
    enum class Outcome {
        Done,            // the window manager keeps the window as the background
        NoSession,       // no desktop session this can be done in
        NoWindowManager, // no window manager that takes such requests
        NoWindow,        // the player showed no window in time
        Ignored,         // the window manager did not do what it was asked
        PlayerEnded,     // the player ended (or did not start) before it was done
    };
    using Report = std::function<void(Outcome)>;

    virtual ~DesktopBackground() = default;
    // Starts on the video window of the player with process id `pid`, in
    // place of a request still running. Returns at once; `report` is called
    // once with the outcome, unless cancelled first: possibly from another
    // thread, possibly before this returns.
    // After a report of Done the window is kept as the background until the
    // player ends or the request is cancelled or replaced.
    virtual void start(std::uint32_t pid, Report report) = 0;
    // Watches for the video window of the player with process id `pid`
    // (not made the background): when the window manager gives that window
    // the keyboard focus as it appears, the focus goes back to the window
    // that had it when this was called (a zap made by keyboard in the
    // program's window goes on there). A window of another program taking
    // the focus first, or the bound passing, ends the watch. In place of a
    // request still running; `report` as for start (Done: given back).
    virtual void returnFocus(std::uint32_t pid, Report report) = 0;
    // Stops a request still running; no report comes after this returns.
    virtual void cancel() = 0;
};

// The video output line of the player's Desktop profile on this system: the
// player's own wallpaper output where it has one; elsewhere the line as the
// Normal profile has it (inactive), since a player told to use an output it
// lacks shows no picture at all, and DesktopBackground moves its window.
std::string_view desktopProfileOutputLine();

} // namespace velmora
