#pragma once

// The receiver's now-and-next page (/xml/currentservicedata) and the guide
// schedule behind it. Standard library only.

#include "lineup.h"

#include <cstdint>
#include <optional>
#include <string>

namespace velmora::sim {

struct GuideEvent {
    std::int64_t start = 0; // seconds since 1970, UTC
    int minutes = 0;
    const Programme* programme = nullptr;
};

// The event of `service` running at `now` (seconds since 1970, UTC) and the
// one after it; none when the service has no guide data.
// `origin`: a moment the guide's round begins at (seconds since 1970).
std::optional<GuideEvent> eventAt(const Service& service, std::int64_t now, std::int64_t origin = 0);
GuideEvent eventAfter(const Service& service, const GuideEvent& event);

// Text as the receiver puts it between tags: only '&' escaped, a double
// quote turned into an apostrophe, '<' and '>' left as they are.
std::string receiverXmlText(const std::string& text);

// The page for `service` (nullptr: none running) at `now`: the XML
// declaration, then tab-indented elements one a line; an event's date and
// time in this machine's local time, its duration as "(minutes)"; every
// element of both events empty when the service has no guide data.
std::string currentServiceData(const Service* service, std::int64_t now, std::int64_t origin = 0);

} // namespace velmora::sim
