/*
 * Parses the receiver's current-service page into its current and next events by searching for
 * plain tags within the root element. Each field is checked for its expected format. A badly
 * formed field or an unclosed element throws ServiceEventsError, while a missing field leaves that
 * value empty or absent. ServiceEvent::end and endTime derive an event's end from its start or
 * clock time plus its duration in minutes.
 */
#include "receiver/service_events.h"

#include "receiver/receiver_text.h"

#include <array>
#include <cstdio>

namespace velmora {

namespace {

constexpr std::string_view kRoot = "currentservicedata";
// Twelve digits stay far below the int64 limit, so number cannot overflow on a start time.
constexpr std::size_t kMaxStartDigits = 12;   // far beyond any real date
// At most 99999 minutes, which fits in an int.
constexpr std::size_t kMaxDurationDigits = 5; // minutes; more than two months

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool allDigits(std::string_view text) {
    for (char c : text)
        if (!isDigit(c))
            return false;
    return !text.empty();
}

// Expects digits only. Callers check with allDigits and a length limit first.
std::int64_t number(std::string_view digits) {
    std::int64_t value = 0;
    for (char c : digits)
        value = value * 10 + (c - '0');
    return value;
}

std::string quoted(std::string_view text) {
    constexpr std::size_t kShown = 40;
    std::string shown;
    for (char c : text.substr(0, kShown))
        shown += static_cast<unsigned char>(c) >= 0x20 && c != 0x7f ? c : '?';
    return "\"" + shown + (text.size() > kShown ? "...\"" : "\"");
}

struct Element {
    std::string_view text;
    std::size_t end = 0; // just past the closing tag
};

// The text between <name> and the first </name> after it, searched from
// `from`. Empty when the element is missing; throws when it is not closed.
std::optional<Element> element(std::string_view block, std::string_view name, std::size_t from = 0) {
    const std::string open = "<" + std::string(name) + ">";
    const std::string close = "</" + std::string(name) + ">";
    const std::size_t begin = block.find(open, from);
    if (begin == std::string_view::npos)
        return std::nullopt;
    const std::size_t textBegin = begin + open.size();
    const std::size_t end = block.find(close, textBegin);
    if (end == std::string_view::npos)
        throw ServiceEventsError("the element " + std::string(name) + " is not closed");
    // end points just past the closing tag, so the next search can start after this element.
    return Element{block.substr(textBegin, end - textBegin), end + close.size()};
}

std::string_view elementText(std::string_view block, std::string_view name) {
    const std::optional<Element> e = element(block, name);
    return e ? trimmed(e->text) : std::string_view{};
}

std::string readDate(std::string_view text) {
    // D.M.YYYY up to DD.MM.YYYY
    const std::size_t first = text.find('.');
    const std::size_t second = first == std::string_view::npos ? first : text.find('.', first + 1);
    if (text.empty())
        return {};
    // The day and month take one or two digits and the year exactly four, for a text like
    // "D.M.YYYY". The text is returned as it is, not padded.
    if (second == std::string_view::npos || first < 1 || first > 2 || second - first - 1 < 1 ||
        second - first - 1 > 2 || text.size() - second - 1 != 4 || !allDigits(text.substr(0, first)) ||
        !allDigits(text.substr(first + 1, second - first - 1)) || !allDigits(text.substr(second + 1)))
        throw ServiceEventsError("not a date: " + quoted(text));
    return std::string(text);
}

std::string readTime(std::string_view text) {
    if (text.empty())
        return {};
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon < 1 || colon > 2 || text.size() - colon - 1 != 2 ||
        !allDigits(text.substr(0, colon)) || !allDigits(text.substr(colon + 1)))
        throw ServiceEventsError("not a time of day: " + quoted(text));
    const std::int64_t hour = number(text.substr(0, colon));
    const std::int64_t minute = number(text.substr(colon + 1));
    // For example, "9:05" is returned as "09:05", while "24:00" or "12:60" throws.
    if (hour > 23 || minute > 59)
        throw ServiceEventsError("not a time of day: " + quoted(text));
    char out[8];
    std::snprintf(out, sizeof out, "%02d:%02d", static_cast<int>(hour), static_cast<int>(minute));
    return out;
}

std::optional<std::int64_t> readStart(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    if (!allDigits(text) || text.size() > kMaxStartDigits)
        throw ServiceEventsError("not a start time: " + quoted(text));
    return number(text);
}

std::optional<int> readDuration(std::string_view text) {
    // "(90)" as the receiver writes it; a bare "90" is read too.
    std::string_view minutes = text;
    if (!minutes.empty() && minutes.front() == '(') {
        // A single "(" also throws, because its last character is not ')'. By contrast, "()" and
        // "( )" leave nothing inside and give no duration.
        if (minutes.back() != ')' || minutes.size() < 2)
            throw ServiceEventsError("not a duration: " + quoted(text));
        minutes = trimmed(minutes.substr(1, minutes.size() - 2));
    }
    if (minutes.empty())
        return std::nullopt;
    if (!allDigits(minutes) || minutes.size() > kMaxDurationDigits)
        throw ServiceEventsError("not a duration: " + quoted(text));
    return static_cast<int>(number(minutes));
}

std::optional<ServiceEvent> readEvent(const std::optional<Element>& block) {
    if (!block)
        return std::nullopt;
    const std::string_view b = block->text;
    ServiceEvent event;
    event.date = readDate(elementText(b, "date"));
    event.time = readTime(elementText(b, "time"));
    event.start = readStart(elementText(b, "start"));
    event.durationMinutes = readDuration(elementText(b, "duration"));
    // A title may hold '<' and '>' as they are: the details are looked for
    // after its end, so a title that reads like a tag cannot hide them.
    const std::optional<Element> title = element(b, "description");
    event.title = title ? receiverText(title->text, false) : std::string();
    const std::optional<Element> details = element(b, "details", title ? title->end : 0);
    event.details = details ? receiverText(details->text, true) : std::string();
    // A block with every field empty counts as no event at all.
    if (event.date.empty() && event.time.empty() && !event.start && !event.durationMinutes &&
        event.title.empty() && event.details.empty())
        return std::nullopt;
    return event;
}

} // namespace

std::optional<std::int64_t> ServiceEvent::end() const {
    if (!start || !durationMinutes)
        return std::nullopt;
    // Start and duration together give the end in the start's units of seconds: a start of 1000
    // with 90 minutes gives 6400.
    return *start + std::int64_t{*durationMinutes} * 60;
}

std::string ServiceEvent::endTime() const {
    // readTime always produces "hh:mm", so five characters is the only form accepted here.
    if (time.size() != 5 || !durationMinutes)
        return {};
    // Wraps past midnight: "23:30" plus 90 minutes is 1500 minutes, which modulo 1440 is 60,
    // giving "01:00".
    const std::int64_t minutes = (number(std::string_view(time).substr(0, 2)) * 60 +
                                  number(std::string_view(time).substr(3, 2)) + *durationMinutes) %
                                 (24 * 60);
    char out[8];
    std::snprintf(out, sizeof out, "%02d:%02d", static_cast<int>(minutes / 60),
                  static_cast<int>(minutes % 60));
    return out;
}

ServiceEvents parseServiceEvents(std::string_view page) {
    // The page is refused before any searching if it exceeds kMaxServiceDataSize.
    if (page.size() > kMaxServiceDataSize)
        throw ServiceEventsError("the answer is too large for the event page (" +
                                 std::to_string(page.size()) + " bytes)");
    const std::string open = "<" + std::string(kRoot) + ">";
    const std::string close = "</" + std::string(kRoot) + ">";
    const std::size_t begin = page.find(open);
    if (begin == std::string_view::npos)
        throw ServiceEventsError("the answer is not the event page");
    // The closing root tag is searched from the end, so event text containing that tag cannot cut
    // the body short.
    const std::size_t end = page.rfind(close);
    if (end == std::string_view::npos || end < begin + open.size())
        throw ServiceEventsError("the event page is cut short");
    const std::string_view body = page.substr(begin + open.size(), end - begin - open.size());
    // Past the service's own name, so that a name cannot pose as an event.
    const std::optional<Element> service = element(body, "service");
    const std::string_view events = service ? body.substr(service->end) : body;
    const std::optional<Element> current = element(events, "current_event");
    ServiceEvents result;
    result.current = readEvent(current);
    // The next event is searched only after the current one ends, so text inside the current event
    // cannot be read as the next.
    result.next = readEvent(element(events, "next_event", current ? current->end : 0));
    return result;
}

} // namespace velmora
