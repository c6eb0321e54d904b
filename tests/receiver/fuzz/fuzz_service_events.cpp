// libFuzzer target: the receiver's now-and-next page. Mode byte 0: any bytes as the
// page; what is read must be clean text and well-formed times. Mode byte 1: the
// bytes are a title, details, minutes and a start (separated by NUL bytes) that the
// simulator writes into a page as a receiver does; what it wrote must read back.

#include "fuzz_support.h"
#include "now_next.h"
#include "receiver/service_events.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace velmora;

using fuzz::clean;
using fuzz::fail;
using fuzz::validUtf8;

namespace {

bool clockTime(const std::string& t) {
    return t.size() == 5 && t[2] == ':' && t[0] >= '0' && t[0] <= '2' && t[1] >= '0' && t[1] <= '9' &&
           (t[0] < '2' || t[1] <= '3') && t[3] >= '0' && t[3] <= '5' && t[4] >= '0' && t[4] <= '9';
}

void checkEvent(const std::optional<ServiceEvent>& e) {
    if (!e)
        return;
    if (!clean(e->title, false) || !clean(e->details, true))
        fail();
    if (!e->time.empty() && !clockTime(e->time))
        fail();
    const std::string end = e->endTime();
    if (!end.empty() && !clockTime(end))
        fail();
    if (e->durationMinutes && *e->durationMinutes < 0)
        fail();
    if (e->end() && *e->end() < *e->start)
        fail();
}

void readAnything(std::string_view bytes) {
    try {
        const ServiceEvents events = parseServiceEvents(bytes);
        checkEvent(events.current);
        checkEvent(events.next);
    } catch (const ServiceEventsError&) {
    }
}

void roundTrip(std::string_view bytes) {
    std::string parts[4];
    std::size_t n = 0;
    for (char c : bytes) {
        if (c == '\0' && n < 3)
            ++n;
        else
            parts[n] += c;
    }
    sim::Service service;
    service.name = "Fuzz";
    service.reference = "1:0:1:1:1:1:c00000:0:0:0:";
    int minutes = 1;
    for (unsigned char c : parts[2].substr(0, 2))
        minutes = minutes * 256 + c;
    minutes = 1 + minutes % 1440;
    std::int64_t start = 0;
    for (unsigned char c : parts[3].substr(0, 4))
        start = start * 256 + c;
    service.guide = {sim::Programme{parts[0], parts[1], minutes}};
    const std::string page = sim::currentServiceData(&service, start);
    // A text holding a closing tag of the page cannot be carried by it (the
    // receiver does not escape '<'): such a page need only not crash the reader.
    bool carriable = true;
    for (const char* tag : {"</description>", "</details>", "</current_event>", "</next_event>"})
        carriable =
            carriable && parts[0].find(tag) == std::string::npos && parts[1].find(tag) == std::string::npos;
    if (!carriable) {
        readAnything(page);
        return;
    }
    ServiceEvents events;
    try {
        events = parseServiceEvents(page);
    } catch (const ServiceEventsError&) {
        fail(); // the simulator's own page is always readable
    }
    checkEvent(events.current);
    checkEvent(events.next);
    // The guide repeats one programme: now and next are the same one, back to back.
    if (!events.current || !events.next || events.current->durationMinutes != minutes ||
        events.next->start != events.current->end() || *events.current->start > start ||
        *events.current->end() <= start)
        fail();
    if (events.current->title != events.next->title)
        fail();
    // Clean text without double quotes (sent as apostrophes) reads back unchanged.
    const std::string& title = parts[0];
    if (clean(title, false) && title.find('"') == std::string::npos && events.current->title != title)
        fail();
    const std::string& details = parts[1];
    if (clean(details, true) && details.find('"') == std::string::npos && events.current->details != details)
        fail();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 0)
        readAnything(bytes);
    else
        roundTrip(bytes);
    return 0;
}
