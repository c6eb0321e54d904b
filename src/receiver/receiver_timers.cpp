/*
 * Reads the receiver's timer list, builds the paths that add and delete timers, judges the answer
 * to an added timer, and checks a new timer against the listed ones. parseTimerList cuts the page
 * into <timer> entries with element and reads them with number, referenceFromList and timerText.
 * It derives each timer's UTC offset from its local date and time through localSeconds.
 * findTimerConflict uses those offsets and the weekday bits to place repeating timers on the
 * receiver's clock.
 */
#include "receiver/receiver_timers.h"

#include "http/url.h"
#include "receiver/receiver_text.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace velmora {

namespace {

constexpr std::int64_t kDay = 86400;
// Bit 18 of typeData marks a repeating timer when the entry has no <type>; bits 19 to 25 hold the
// weekdays read by weekdays().
constexpr std::int64_t kRepeatingBit = 262144;
constexpr std::int64_t kSundayBit = 524288;

// Example: a space becomes "%20" and 'é' (C3 A9) becomes "%C3%A9", always with upper-case hex
// digits.
std::string percentEncoded(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_' || c == '.' || c == ':') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// The receiver writes references with every byte outside [A-Za-z0-9:] as '%'
// and one or two hex digits.
std::string referenceFromList(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // `high` is the hex digit after a '%' that has at least one byte after it; a negative
        // value means no escape starts here, and the byte is copied.
        const int high = i + 1 < text.size() && text[i] == '%' ? http::hexValue(text[i + 1]) : -1;
        if (high < 0) {
            out += text[i];
            continue;
        }
        const int low = i + 2 < text.size() ? http::hexValue(text[i + 2]) : -1;
        // One digit only where a second would make a letter or digit of the
        // reference unreadable: "%9" is a tab, "%2f" a slash.
        if (low >= 0 && high * 16 + low > 0x0f) {
            // "%3a" gives ':' (0x3A) and skips both digits; "%9:" gives a tab, since ':' is no hex
            // digit.
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += static_cast<char>(high);
            i += 1;
        }
    }
    return out;
}

std::optional<std::int64_t> number(std::string_view text) {
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number, so "12 " and "" give nothing and the caller treats the
    // field as unreadable.
    if (ec != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The text of the first <tag> within `entry`, raw; nothing when missing.
std::optional<std::string_view> element(std::string_view entry, std::string_view tag) {
    // Matches the bare tag only, without attributes or nesting, and the first match wins; an empty
    // element gives an empty view, not nothing.
    const std::string open = "<" + std::string(tag) + ">";
    const std::string close = "</" + std::string(tag) + ">";
    const std::size_t at = entry.find(open);
    if (at == std::string_view::npos)
        return std::nullopt;
    const std::size_t end = entry.find(close, at + open.size());
    if (end == std::string_view::npos)
        return std::nullopt;
    return entry.substr(at + open.size(), end - at - open.size());
}

// Days since 1970 of a civil date (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Counts years from March, so the leap day ends a year, in eras of 400 years (146097 days).
    // Example: 1970-01-01 gives y 1969, era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 +
    // 135080 - 719468 = 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The receiver's local "DD.MM.YYYY" and "HH:MM" as seconds since 1970 read as UTC.
std::optional<std::int64_t> localSeconds(std::string_view date, std::string_view time) {
    // Fixed positions only: "5.1.2006" or "9:05" gives nothing. Example: "01.01.1970" with "01:00"
    // gives 3600.
    if (date.size() != 10 || date[2] != '.' || date[5] != '.' || time.size() != 5 || time[2] != ':')
        return std::nullopt;
    auto d = number(date.substr(0, 2)), m = number(date.substr(3, 2)), y = number(date.substr(6, 4));
    auto h = number(time.substr(0, 2)), min = number(time.substr(3, 2));
    if (!d || !m || !y || !h || !min || *m < 1 || *m > 12 || *d < 1 || *d > 31 || *h > 23 || *min > 59)
        return std::nullopt;
    return daysFromCivil(*y, static_cast<unsigned>(*m), static_cast<unsigned>(*d)) * kDay + *h * 3600 +
           *min * 60;
}

// Texts of either build: decoded once as XML, then the apostrophe and the
// quote that later builds escaped once more.
std::string timerText(std::string_view raw) {
    // Example: a later build's "&amp;#39;" decodes once to "&#39;", which the loop turns into an
    // apostrophe; a January 2006 build's "&#39;" is one after the first decode already.
    std::string text = decodeEntities(raw);
    for (auto [from, to] : {std::pair<std::string_view, char>{"&#39;", '\''}, {"&quot;", '"'}}) {
        for (std::size_t at; (at = text.find(from)) != std::string::npos;)
            text.replace(at, from.size(), 1, to);
    }
    return receiverText(text, false);
}

// Floor division for days before 1970.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    // Integer division truncates toward zero; this subtracts one when a remainder is left and the
    // signs differ, so floorDiv(-1, 86400) is -1, not 0.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

} // namespace

int ReceiverTimer::weekdays() const {
    // Bits 19 to 25 of typeData, shifted down so that Sunday is bit 0: a typeData of 3 * 524288
    // gives 3, Sunday and Monday.
    return static_cast<int>((typeData / kSundayBit) & 127);
}

std::vector<ReceiverTimer> parseTimerList(std::string_view page) {
    if (page.size() > kMaxTimerListSize)
        throw TimerListError("the answer is too large for a timer list (" + std::to_string(page.size()) +
                             " bytes)");
    const std::size_t root = page.find("<timers>");
    // The first '<' before the root must open the last "<?xml" of that prefix; a page with no '<'
    // before "<timers>" also passes, since both searches give npos.
    if (root == std::string_view::npos ||
        page.substr(0, root).find('<') != page.substr(0, root).rfind("<?xml"))
        throw TimerListError("the answer is not a timer list");
    // Entries are searched only up to the last "</timers>".
    const std::size_t end = page.rfind("</timers>");
    if (end == std::string_view::npos || end < root)
        throw TimerListError("the timer list is cut short");
    const std::string_view body = page.substr(root, end - root);
    constexpr std::string_view kOpen = "<timer>", kClose = "</timer>";
    std::vector<ReceiverTimer> timers;
    for (std::size_t from = 0;;) {
        const std::size_t open = body.find(kOpen, from);
        if (open == std::string_view::npos)
            break;
        const std::size_t close = body.find(kClose, open);
        if (close == std::string_view::npos)
            throw TimerListError("a timer of the list is not closed");
        // Only timers that are kept count toward kMaxTimers; entries skipped for lacking a start
        // do not.
        if (timers.size() >= kMaxTimers)
            throw TimerListError("the list has more than " + std::to_string(kMaxTimers) + " timers");
        const std::string_view entry = body.substr(open, close - open);
        from = close + kClose.size();
        const auto start = element(entry, "start");
        const auto startValue = start ? number(*start) : std::nullopt;
        // An entry whose <start> is missing or not a whole number is dropped; other unreadable
        // fields keep their defaults, and a negative duration becomes 0.
        if (!startValue)
            continue;
        ReceiverTimer t;
        t.start = *startValue;
        if (auto duration = element(entry, "duration"))
            t.duration = std::max<std::int64_t>(0, number(*duration).value_or(0));
        if (auto type = element(entry, "typedata"))
            t.typeData = number(*type).value_or(0);
        const auto type = element(entry, "type");
        // <type> decides whenever it is present; the bit in typeData is only read when it is
        // missing.
        t.repeating = type ? *type == "REPEATING" : (t.typeData & kRepeatingBit) != 0;
        const auto action = element(entry, "action");
        // A missing <action> or <status> equals no text, so it gives Other or Waiting.
        t.action = action == "DVR"   ? TimerAction::Record
                   : action == "ZAP" ? TimerAction::Switch
                                     : TimerAction::Other;
        const auto status = element(entry, "status");
        t.state = status == "FINISHED" ? TimerState::Finished
                  : status == "ERROR"  ? TimerState::Failed
                                       : TimerState::Waiting;
        if (auto post = element(entry, "postaction"); post && (*post == "Standby" || *post == "Shutdown"))
            t.afterwards = std::string(*post);
        // The reference is decoded as XML first, then its percent escapes.
        if (auto reference = element(entry, "reference"))
            t.reference = referenceFromList(decodeEntities(*reference));
        if (auto name = element(entry, "name"))
            t.channel = timerText(*name);
        if (auto description = element(entry, "description"))
            t.title = timerText(*description);
        const auto date = element(entry, "date");
        const auto time = element(entry, "time");
        // The receiver's local time read as UTC, minus the UTC start, is its offset, truncated to
        // whole minutes; pairs a day or more apart are ignored. Example: start 0 with "01.01.1970"
        // and "01:00" gives 3600.
        if (date && time)
            if (auto local = localSeconds(*date, *time); local && std::abs(*local - t.start) < kDay)
                t.utcOffset = (*local - t.start) / 60 * 60;
        timers.push_back(std::move(t));
    }
    return timers;
}

std::string addTimerPath(const TimerRequest& timer) {
    // The receiver decodes title and channel twice, and turns a '~' into '&'
    // after that; escaped twice, every other character arrives as it is.
    auto twice = [](std::string_view text) { return percentEncoded(percentEncoded(text)); };
    // Example: the title "A B" goes out as "A%2520B", while the reference is escaped only once.
    return "/addTimerEvent?timer=regular&ref=" + percentEncoded(timer.reference) +
           "&start=" + std::to_string(timer.start) + "&duration=" + std::to_string(timer.duration) +
           "&descr=" + twice(timer.title) + "&channel=" + twice(timer.channel) +
           "&after_event=0&action=" + (timer.action == TimerAction::Switch ? "zap" : "dvr");
}

std::string deleteTimerPath(const ReceiverTimer& timer) {
    // typeData goes back exactly as the list gave it.
    return "/deleteTimerEvent?ref=" + percentEncoded(timer.reference) +
           "&start=" + std::to_string(timer.start) + "&type=" + std::to_string(timer.typeData) + "&force=yes";
}

TimerAnswer classifyTimerAnswer(std::string_view body) {
    TimerAnswer answer;
    answer.text = receiverText(body, false);
    // Both known answers are shorter than 300 bytes, so the cut never keeps them from matching;
    // any other text stays Unknown.
    if (answer.text.size() > 300)
        answer.text = answer.text.substr(0, 300) + "...";
    if (answer.text == "Timer event was created successfully.")
        answer.kind = TimerAnswer::Kind::Created;
    else if (answer.text == "Timer event could not be added because time of the event overlaps with an "
                            "already existing event.")
        answer.kind = TimerAnswer::Kind::Overlaps;
    return answer;
}

std::optional<ReceiverTimer> findTimerConflict(const std::vector<ReceiverTimer>& timers, std::int64_t start,
                                               std::int64_t duration) {
    // A negative duration counts as 0.
    const std::int64_t end = start + std::max<std::int64_t>(duration, 0);
    for (const ReceiverTimer& t : timers) {
        // Single timers count only while Waiting; repeating timers are checked whatever their
        // state.
        if (!t.repeating) {
            if (t.state != TimerState::Waiting)
                continue;
            // Half-open: a timer that ends at 2000 and a new one that starts at 2000 do not
            // overlap.
            if (start < t.end() && t.start < end)
                return t;
            continue;
        }
        // On the receiver's clock: each day the new timer touches (and the
        // days before, for runs that reach past midnight), at the repeating
        // timer's time of day when that weekday is one of its days.
        const std::int64_t timeOfDay = ((t.start + t.utcOffset) % kDay + kDay) % kDay;
        // Days are counted on the receiver's clock. Starting one day before the new start's day,
        // and further back by the run's whole days, catches an earlier run that is still going; a
        // 25-hour run looks two days back.
        const std::int64_t firstDay = floorDiv(start + t.utcOffset, kDay) - 1 - t.duration / kDay;
        const std::int64_t lastDay = floorDiv(end + t.utcOffset, kDay);
        for (std::int64_t day = firstDay; day <= lastDay; ++day) {
            // With Sunday = 0, day 0 (a Thursday) gives 4, which matches the bit order of
            // weekdays().
            const int weekday = static_cast<int>(((day + 4) % 7 + 7) % 7); // 1 January 1970 was a Thursday
            if (!(t.weekdays() & (1 << weekday)))
                continue;
            // The run's local start is turned back into UTC, so it compares directly with `start`
            // and `end`.
            const std::int64_t runStart = day * kDay + timeOfDay - t.utcOffset;
            if (start < runStart + t.duration && runStart < end)
                return t;
        }
    }
    return std::nullopt;
}

} // namespace velmora
