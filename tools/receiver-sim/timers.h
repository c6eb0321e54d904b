#pragma once

// The receiver's timer list and its pages: /xml/timers, /addTimerEvent,
// /deleteTimerEvent and /cleanupTimerList, as the firmware answers them.
// Standard library only; the caller holds the lock.

#include "lineup.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velmora::sim {

// Bits of a timer's type, as the receiver keeps them (<typedata>).
namespace timer_bits {
constexpr std::int64_t kSwitch = 2;
constexpr std::int64_t kRecord = 4;
constexpr std::int64_t kDvr = 8;
constexpr std::int64_t kWaiting = 32;
constexpr std::int64_t kRunning = 64;
constexpr std::int64_t kFinished = 256;
constexpr std::int64_t kError = 512;
constexpr std::int64_t kNgrab = 131072;
constexpr std::int64_t kRepeating = 262144;
constexpr std::int64_t kSunday = 524288; // Monday is the next bit up, and so on to Saturday
constexpr std::int64_t kDays = kSunday * 127;
constexpr std::int64_t kShutdown = 67108864;
constexpr std::int64_t kStandby = 134217728;
} // namespace timer_bits

struct Timer {
    std::int64_t type = 0;
    std::string reference;
    std::string descr; // "<channel>/<title>", as the receiver stores it
    std::int64_t start = 0;
    std::int64_t duration = 0;
};

// Exact answers of /addTimerEvent.
inline constexpr const char* kTimerCreated = "Timer event was created successfully.";
inline constexpr const char* kTimerOverlaps =
    "Timer event could not be added because time of the event overlaps with an already existing event.";

class TimerList {
public:
    // A repeating recording on working days at 20:00 (today's date), a
    // finished switch timer of yesterday at 19:30 and a recording tomorrow at 20:45
    // with standby afterwards and a title with '&' and an apostrophe; all in
    // the receiver's local time, from `now` on.
    static TimerList sample(const Lineup& lineup, std::int64_t now);

    const std::vector<Timer>& timers() const { return m_timers; }

    // /xml/timers: repeating timers first, then single ones, each by start.
    // January 2006 builds leave '&' raw; later ones escape it (and the
    // apostrophe's "&#39;" once more in the description).
    std::string page(bool early2006) const;

    // /addTimerEvent with its options (decoded once, as parseQuery gives them): the answer text, or
    // nothing when the receiver crashes (no channel given and a reference it
    // does not know).
    std::optional<std::string> add(const std::map<std::string, std::string>& options, const Lineup& lineup);

    // /deleteTimerEvent (options as parseQuery gives them): removes what matches (nothing at all, as well).
    void remove(const std::map<std::string, std::string>& options);

    // /cleanupTimerList: single timers that finished or failed go.
    void cleanUp();

    // Whether `timer` overlaps a timer of the list that counts.
    bool overlaps(const Timer& timer) const;

private:
    std::vector<Timer> m_timers;
};

// The answer of /deleteTimerEvent, whether or not a timer matched.
std::string timerDeletedPage();

} // namespace velmora::sim
