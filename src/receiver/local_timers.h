#pragma once

// Timers this program runs itself ("Record here"): while the program runs,
// at an event's start less a margin it zaps to the channel and records the
// stream with the recorder until the event's end plus the margin. The
// timers, their file beside config.ini, the overlap check and the schedule
// that says what is due at a moment. Standard library only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// The margin before an event's start and after its end, in seconds.
inline constexpr std::int64_t kLocalTimerMarginSeconds = 120;
// At most this many timers are kept (the file is read whole).
inline constexpr std::size_t kMaxLocalTimers = 500;

struct LocalTimer {
    std::string reference;  // the channel's service reference
    std::string channel;    // its name, one line
    std::string title;      // the event's title, one line
    std::int64_t start = 0; // the event's own start, seconds since 1970, UTC
    std::int64_t duration = 0;
    // The user set it although it conflicts with what is watched: at its
    // start it takes the tuner even then.
    bool overrides = false;

    // The time the program records: the event widened by the margin.
    std::int64_t recordFrom() const { return start - kLocalTimerMarginSeconds; }
    std::int64_t recordUntil() const { return start + duration + kLocalTimerMarginSeconds; }
    bool operator==(const LocalTimer&) const = default;
};

// The timer among `timers` whose recording time shares a second with
// `timer`'s (one tuner: they cannot both record), if any.
std::optional<std::size_t> overlappingTimer(const std::vector<LocalTimer>& timers, const LocalTimer& timer);

// The file: one timer a line, its fields separated by tabs: start, duration,
// "1" when it overrides or "0", reference, channel, title. Tabs and line
// breaks in the texts are written as blanks.
std::string localTimersText(const std::vector<LocalTimer>& timers);

struct LocalTimersRead {
    std::vector<LocalTimer> timers;   // in the file's order
    std::vector<std::string> skipped; // why each malformed line was left out
    std::vector<LocalTimer> passed;   // whose recording time ended before `now`
};

// Reads the file's text; lines that do not read are skipped (with the line
// number and why), timers whose recording time is over at `now` dropped.
LocalTimersRead readLocalTimers(std::string_view text, std::int64_t now);

// What is due at a moment.
struct LocalTimerStep {
    // Start: its time has come. Stop: the one that records is over. Drop:
    // its whole time passed before it could start (the computer slept).
    enum class Kind { Nothing, Start, Stop, Drop };
    Kind kind = Kind::Nothing;
    LocalTimer timer; // the one to start, stop or drop
};

// Which timer records, given the time. The caller does what a step says
// and tells the schedule: started() after a Start, finished() after a Stop
// or a Drop (the timer leaves the list).
class LocalTimerSchedule {
public:
    const std::vector<LocalTimer>& timers() const { return m_timers; }
    void setTimers(std::vector<LocalTimer> timers);
    // Adds `timer` unless it overlaps another (then: that one's index).
    std::optional<std::size_t> add(const LocalTimer& timer);
    // Removes the timer at `index`; the one that records stops being the
    // running one (the caller stops the recorder).
    void remove(std::size_t index);
    // The step due at `now`: Stop for the running timer once its time is
    // over, Start for the earliest waiting timer whose time has come, Drop
    // for one whose time is over unstarted, otherwise Nothing.
    LocalTimerStep due(std::int64_t now) const;
    // The timer due() named has been started (it records).
    void started(const LocalTimer& timer);
    // The timer has been stopped or dropped: it leaves the list.
    void finished(const LocalTimer& timer);
    // The timer that records, if any.
    const LocalTimer* running() const;
    // Seconds from `now` to the next step (0: one is due; -1: none waits).
    std::int64_t secondsToNext(std::int64_t now) const;

private:
    std::vector<LocalTimer> m_timers;
    std::optional<LocalTimer> m_running;
};

} // namespace velmora
