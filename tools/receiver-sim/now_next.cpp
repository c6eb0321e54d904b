/*
 * Works out which guide programme a service is showing at a given moment and renders the
 * receiver's current-service XML page. eventAt lays the guide out as a cycle repeating from
 * origin. eventAfter steps to the following programme through the pointer into the guide.
 * currentServiceData passes both events to appendEvent, which escapes their text with
 * receiverXmlText.
 */
#include "now_next.h"

#include <cstdio>
#include <ctime>

namespace velmora::sim {

namespace {

int cycleMinutes(const Service& service) {
    int total = 0;
    for (const Programme& p : service.guide)
        total += p.minutes;
    return total;
}

// Division rounding toward negative infinity, so times before origin still land in the right
// cycle: floorDiv(-1, 180) is -1, not 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Uses the process's local time zone; the 32-byte buffer fits the short date and time formats
// passed here.
std::string localFormat(std::int64_t seconds, const char* format) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    char out[32];
    std::strftime(out, sizeof out, format, &tm);
    return out;
}

// Without an event every element is still written, only empty, so the page keeps the same shape.
void appendEvent(std::string& page, const char* name, const GuideEvent* event) {
    const std::string tag = name;
    page += "\t<" + tag + ">\n";
    auto field = [&](const char* element, const std::string& text) {
        page += std::string("\t\t<") + element + ">" + text + "</" + element + ">\n";
    };
    field("date", event ? localFormat(event->start, "%d.%m.%Y") : "");
    field("time", event ? localFormat(event->start, "%H:%M") : "");
    field("start", event ? std::to_string(event->start) : "");
    field("duration", event ? "(" + std::to_string(event->minutes) + ")" : "");
    field("description", event ? receiverXmlText(event->programme->title) : "");
    field("details", event ? receiverXmlText(event->programme->details) : "");
    page += "\t</" + tag + ">\n";
}

} // namespace

// Take a 180-minute guide, origin 0 and now = 12000 s. The cycle is 10800 s and start =
// floorDiv(12000, 10800) * 10800 = 10800. The first programme (15 minutes) ends at 11700 and the
// second (90 minutes) ends at 17100 > 12000, so the second is returned starting at 11700. An empty
// guide, or minutes that sum to zero or less, gives no event.
std::optional<GuideEvent> eventAt(const Service& service, std::int64_t now, std::int64_t origin) {
    const int cycle = cycleMinutes(service);
    if (cycle <= 0)
        return std::nullopt;
    const std::int64_t cycleSeconds = std::int64_t{cycle} * 60;
    std::int64_t start = floorDiv(now - origin, cycleSeconds) * cycleSeconds + origin;
    for (const Programme& p : service.guide) {
        const std::int64_t end = start + std::int64_t{p.minutes} * 60;
        if (now < end)
            return GuideEvent{start, p.minutes, &p};
        start = end;
    }
    return std::nullopt; // not reached: the cycle covers `now`
}

GuideEvent eventAfter(const Service& service, const GuideEvent& event) {
    // Requires event.programme to point into this service's guide, as eventAt's result does. The
    // index wraps from the last programme back to the first.
    const std::size_t index = static_cast<std::size_t>(event.programme - service.guide.data());
    const Programme& p = service.guide[(index + 1) % service.guide.size()];
    return GuideEvent{event.start + std::int64_t{event.minutes} * 60, p.minutes, &p};
}

// Escapes only '&' and turns double quotes into single quotes; '<' and '>' pass through unchanged.
std::string receiverXmlText(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '"')
            out += '\'';
        else
            out += c;
    }
    return out;
}

std::string currentServiceData(const Service* service, std::int64_t now, std::int64_t origin) {
    std::string page = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<currentservicedata>\n";
    page += "\t<service>\n";
    page += "\t\t<name>" + (service ? receiverXmlText(service->name) : std::string()) + "</name>\n";
    page += "\t\t<reference>" + (service ? service->reference : std::string()) + "</reference>\n";
    page += "\t</service>\n";
    page += "\t<audio_channels>\n";
    if (service) {
        char pid[16];
        // Writes the audio PID as 0x plus four hex digits, for example 0x0058 for Das Erste.
        std::snprintf(pid, sizeof pid, "0x%04x", service->audioPid);
        page += std::string("\t\t<channel>\n\t\t\t<pid>") + pid +
                "</pid>\n\t\t\t<selected>1</selected>\n\t\t\t<name>Stereo</name>\n\t\t</channel>\n";
    }
    page += "\t</audio_channels>\n";
    page += std::string("\t<audio_track>") + (service ? "STEREO" : "") + "</audio_track>\n";
    page += "\t<video_channels>\n\t</video_channels>\n";
    // The next event is computed only when there is a current one, so a service without guide data
    // gets both events empty.
    std::optional<GuideEvent> current = service ? eventAt(*service, now, origin) : std::nullopt;
    std::optional<GuideEvent> next;
    if (current)
        next = eventAfter(*service, *current);
    appendEvent(page, "current_event", current ? &*current : nullptr);
    appendEvent(page, "next_event", next ? &*next : nullptr);
    page += "</currentservicedata>\n";
    return page;
}

} // namespace velmora::sim
