/*
 * Turns the receiver's /xml/serviceepg answer into a ServiceGuide by plain text search, and builds
 * the path that asks for it. parseServiceGuide cuts out the body between the first <service_epg>
 * and the last </service_epg>. It reads the reference and name from the <service> block, then
 * walks the <event> elements after that block, reading their numbers with readNumber and their
 * texts through receiverText. elementText is the one lookup for every element, and eventAt later
 * searches the kept events by time.
 */
#include "receiver/service_guide.h"

#include "receiver/receiver_text.h"
#include "receiver/service_reference.h"

namespace velmora {

namespace {

// Twelve digits allow at most 999,999,999,999 seconds, so the value can never overflow int64.
// Seven digits cap a duration at 9,999,999 seconds (about 115 days), which also fits the int of
// GuideEntry.
constexpr std::size_t kMaxStartDigits = 12;   // far beyond any real date
constexpr std::size_t kMaxDurationDigits = 7; // seconds; more than three months

std::string_view trimmed(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The text of the first <name>...</name> in `block` from `from`; `found`
// tells whether there was one, `end` is just past it.
std::string_view elementText(std::string_view block, std::string_view name, bool* found = nullptr,
                             std::size_t from = 0, std::size_t* end = nullptr) {
    // Only exact tags without attributes match. A missing open tag gives an empty view and
    // found=false, while an open tag without its close throws, since the page is then cut short.
    const std::string open = "<" + std::string(name) + ">";
    const std::string close = "</" + std::string(name) + ">";
    const std::size_t begin = block.find(open, from);
    if (found)
        *found = begin != std::string_view::npos;
    if (begin == std::string_view::npos)
        return {};
    const std::size_t textBegin = begin + open.size();
    const std::size_t stop = block.find(close, textBegin);
    if (stop == std::string_view::npos)
        throw ServiceGuideError("the element " + std::string(name) + " of the guide is not closed");
    if (end)
        *end = stop + close.size();
    return block.substr(textBegin, stop - textBegin);
}

std::optional<std::int64_t> readNumber(std::string_view text, std::size_t maxDigits, const char* what) {
    text = trimmed(text);
    if (text.empty())
        return std::nullopt;
    // Checking the length before the loop keeps the accumulation from overflowing. A sign, a dot
    // or any other character throws below, and a blank text gives nothing so the caller can drop
    // the event.
    if (text.size() > maxDigits)
        throw ServiceGuideError(std::string("not a ") + what + " in the guide");
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            throw ServiceGuideError(std::string("not a ") + what + " in the guide");
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

// Linear search for the first event whose half-open span [start, end) holds now. An event at 1000
// lasting 600 seconds covers 1000 up to 1599; at 1600 an event starting there is found instead.
std::optional<std::size_t> ServiceGuide::eventAt(std::int64_t now) const {
    for (std::size_t i = 0; i < events.size(); ++i)
        if (events[i].start <= now && now < events[i].end())
            return i;
    return std::nullopt;
}

std::string serviceGuidePath(const std::string& reference, int entries) {
    return "/xml/serviceepg?ref=" + referenceQueryValue(reference) + "&entries=" + std::to_string(entries);
}

ServiceGuide parseServiceGuide(std::string_view page) {
    if (page.size() > kMaxServiceGuideSize)
        throw ServiceGuideError("the answer is too large for a guide page (" + std::to_string(page.size()) +
                                " bytes)");
    constexpr std::string_view kOpen = "<service_epg>", kClose = "</service_epg>";
    const std::size_t begin = page.find(kOpen);
    if (begin == std::string_view::npos)
        throw ServiceGuideError("the answer is not a guide page");
    // The last closing tag, not the first, bounds the body. Missing it, or finding it before the
    // opening tag ends, means the answer was cut off.
    const std::size_t end = page.rfind(kClose);
    if (end == std::string_view::npos || end < begin + kOpen.size())
        throw ServiceGuideError("the guide page is cut short");
    const std::string_view body = page.substr(begin + kOpen.size(), end - begin - kOpen.size());

    ServiceGuide guide;
    bool found = false;
    std::size_t serviceEnd = 0;
    const std::string_view service = elementText(body, "service", &found, 0, &serviceEnd);
    if (!found)
        throw ServiceGuideError("the guide page names no service");
    const std::string_view reference = trimmed(elementText(service, "reference"));
    // A receiver that does not know the reference keeps its placeholder. The reference and name
    // then stay empty, but any events are still read.
    guide.known = reference != "#REFERENCE#" && !reference.empty();
    if (guide.known) {
        guide.reference = std::string(reference);
        guide.name = receiverText(elementText(service, "name"), false);
    }
    constexpr std::string_view kEvent = "<event", kEventClose = "</event>";
    for (std::size_t at = serviceEnd;;) {
        const std::size_t open = body.find(kEvent, at);
        if (open == std::string_view::npos)
            break;
        // The first '>' ends the opening tag, which may carry attributes. A close before that '>',
        // or no close at all, throws.
        const std::size_t headEnd = body.find('>', open);
        const std::size_t close = body.find(kEventClose, open);
        if (headEnd == std::string_view::npos || close == std::string_view::npos || headEnd > close)
            throw ServiceGuideError("an event of the guide is not closed");
        at = close + kEventClose.size();
        // The count covers kept events only. Once kMaxServiceGuideEvents are kept, any further
        // event element throws, even one that would have been skipped.
        if (guide.events.size() >= kMaxServiceGuideEvents)
            throw ServiceGuideError("the guide has more than " + std::to_string(kMaxServiceGuideEvents) +
                                    " events");
        const std::string_view event = body.substr(headEnd + 1, close - headEnd - 1);
        const std::optional<std::int64_t> start =
            readNumber(elementText(event, "start"), kMaxStartDigits, "start");
        const std::optional<std::int64_t> duration =
            readNumber(elementText(event, "duration"), kMaxDurationDigits, "duration");
        if (!start || !duration)
            continue;
        GuideEntry entry;
        entry.start = *start;
        entry.durationSeconds = static_cast<int>(*duration);
        // A title may hold '<' and '>' as they are: the details are looked
        // for after its end, so a title that reads like a tag cannot hide them.
        std::size_t titleEnd = 0;
        // Without a description titleEnd stays 0, and the details are then searched from the start
        // of the event.
        entry.title = receiverText(elementText(event, "description", &found, 0, &titleEnd), false);
        entry.details = receiverText(elementText(event, "details", nullptr, titleEnd), true);
        guide.events.push_back(std::move(entry));
    }
    return guide;
}

} // namespace velmora
