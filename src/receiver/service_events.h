#pragma once

// The current and the next event of the tuned channel, as the receiver's
// /xml/currentservicedata page gives them. Standard library only.

#include "platform/failure.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

struct ServiceEvent {
    std::string date;                  // "DD.MM.YYYY", the receiver's local date; empty when not given
    std::string time;                  // "HH:MM", the receiver's local time; empty when not given
    std::optional<std::int64_t> start; // seconds since 1970, UTC
    std::optional<int> durationMinutes;
    std::string title;   // one line, valid UTF-8
    std::string details; // lines separated by '\n', valid UTF-8

    // Seconds since 1970 when the event ends; empty without start or duration.
    std::optional<std::int64_t> end() const;
    // "HH:MM" of the end on the receiver's clock: the start time plus the
    // duration, past midnight from 00:00 again. Empty without both.
    std::string endTime() const;

    bool operator==(const ServiceEvent&) const = default;
};

struct ServiceEvents {
    // Empty where the receiver has no event (no guide data, a recording
    // without a following event).
    std::optional<ServiceEvent> current;
    std::optional<ServiceEvent> next;
};

// The page is not the receiver's now-and-next page, or is broken.
class ServiceEventsError : public Failure {
public:
    using Failure::Failure;
};

// Larger answers are not taken for the page (a real one is a few kilobytes).
inline constexpr std::size_t kMaxServiceDataSize = 256 * 1024;

// Reads the page as the receiver writes it: tab-indented, one element a
// line, only '&' escaped (as "&amp;") so that '<' and '>' may stand as they
// are inside a title, durations in minutes in parentheses ("(90)"), and an
// event whose elements are all empty where there is none. Texts are taken as
// UTF-8; invalid sequences become U+FFFD and control characters are dropped.
// Throws ServiceEventsError for anything else (another page, a binary or
// oversized answer, a page cut short, a malformed number or time).
ServiceEvents parseServiceEvents(std::string_view page);

} // namespace velmora
