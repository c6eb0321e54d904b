#pragma once

// The receiver's timers: its list (/xml/timers), the requests that add and
// delete one, what its answer to an added timer means, and the check for a
// timer that would overlap another before one is sent. Standard library only.

#include "platform/failure.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

enum class TimerAction { Record, Switch, Other };
enum class TimerState { Waiting, Finished, Failed };

struct ReceiverTimer {
    bool repeating = false;
    std::int64_t typeData = 0; // the receiver's type bits, sent back to delete the timer
    TimerAction action = TimerAction::Other;
    TimerState state = TimerState::Waiting;
    std::string afterwards; // "Standby", "Shutdown" or empty
    std::string reference;  // decoded
    std::string channel;    // clean UTF-8, one line
    std::string title;      // clean UTF-8, one line
    std::int64_t start = 0; // seconds since 1970, UTC
    std::int64_t duration = 0;
    // The receiver's offset from UTC in seconds, read from the local date and
    // time it writes beside the start; 0 when they do not read.
    std::int64_t utcOffset = 0;

    std::int64_t end() const { return start + duration; }
    // The weekdays of a repeating timer, Sunday = bit 0.
    int weekdays() const;
    bool operator==(const ReceiverTimer&) const = default;
};

inline constexpr const char* kTimerListPath = "/xml/timers";
// Removes the timers that finished or failed (204).
inline constexpr const char* kCleanupTimersPath = "/cleanupTimerList";

inline constexpr std::size_t kMaxTimerListSize = 2 * 1024 * 1024;
inline constexpr std::size_t kMaxTimers = 2000;

class TimerListError : public Failure {
public:
    using Failure::Failure;
};

// Reads the list as the receiver writes it, in either escaping: January 2006
// builds leave '&' raw and write an apostrophe as "&#39;", later ones escape
// '&' and the description's "&#39;" once more. Timers without a start are
// left out. Throws TimerListError for another page, one cut short or one too
// large.
std::vector<ReceiverTimer> parseTimerList(std::string_view page);

// A timer to set from the guide: the channel always (without it the receiver
// looks the name up and crashes on a reference it does not know), the
// event's own start and length.
struct TimerRequest {
    std::string reference;
    std::string channel;
    std::string title;
    std::int64_t start = 0; // seconds since 1970, UTC
    std::int64_t duration = 0;
    TimerAction action = TimerAction::Record; // Record or Switch
};

// The page that adds `timer`: the epoch start and duration, the title and
// the channel escaped twice (the receiver decodes them twice), no action
// afterwards.
std::string addTimerPath(const TimerRequest& timer);

// The page that deletes `timer`. The receiver says it succeeded even when
// nothing matched: read the list again to know.
std::string deleteTimerPath(const ReceiverTimer& timer);

// The receiver's answer to an added timer, always 200.
struct TimerAnswer {
    enum class Kind { Created, Overlaps, Unknown };
    Kind kind = Kind::Unknown;
    std::string text; // the answer as one clean line, to show as it is when unknown
};
TimerAnswer classifyTimerAnswer(std::string_view body);

// The first timer of `timers` that a new single timer [start, start +
// duration) would overlap, as the receiver judges it: any channel, switch
// timers too, finished and failed single timers not; half-open intervals;
// repeating timers on their weekdays at their time of day (the receiver's).
std::optional<ReceiverTimer> findTimerConflict(const std::vector<ReceiverTimer>& timers, std::int64_t start,
                                               std::int64_t duration);

} // namespace velmora
