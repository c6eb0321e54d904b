#pragma once

// The programme guide of one channel, as the receiver's /xml/serviceepg page
// gives it. Standard library only.

#include "platform/failure.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

struct GuideEntry {
    std::int64_t start = 0; // seconds since 1970, UTC
    int durationSeconds = 0;
    std::string title;   // one line, clean UTF-8
    std::string details; // lines separated by '\n', clean UTF-8

    std::int64_t end() const { return start + durationSeconds; }
    bool operator==(const GuideEntry&) const = default;
};

struct ServiceGuide {
    // False when the receiver does not know the reference asked for (its page
    // keeps the place holders #REFERENCE# and #NAME#).
    bool known = false;
    std::string reference; // as the page writes it (bytes outside [A-Za-z0-9:] %-escaped)
    std::string name;
    // In the receiver's order (by start); the first may have ended already.
    std::vector<GuideEntry> events;

    // The index of the event running at `now` (seconds since 1970, UTC), if any.
    std::optional<std::size_t> eventAt(std::int64_t now) const;
};

// The guide page of `reference` with at most `entries` events (older
// receivers ignore the limit). The reference is %-escaped for the query.
std::string serviceGuidePath(const std::string& reference, int entries);

// Larger answers, or more events, are not taken for a guide page.
inline constexpr std::size_t kMaxServiceGuideSize = 4 * 1024 * 1024;
inline constexpr std::size_t kMaxServiceGuideEvents = 2000;

class ServiceGuideError : public Failure {
public:
    using Failure::Failure;
};

// Reads the page as the receiver writes it (XML, though sent as text/html):
// the service's reference and name, then its events with <start> in seconds
// since 1970 (UTC), <duration> in seconds, <description> (the title) and
// <details>, only '&' escaped. An event without a start or a duration is left
// out. Throws ServiceGuideError for another page, one cut short, a malformed
// number, or one too large.
ServiceGuide parseServiceGuide(std::string_view page);

} // namespace velmora
