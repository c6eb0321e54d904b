/*
 * Keeps a receiver's timer list in memory and renders the receiver's answers for listing, adding,
 * deleting and cleaning up timers. All time arithmetic is in local time through localtime_r and
 * mktime with tm_isdst set to -1, so the C library settles daylight saving. A repeating timer has
 * no single interval: `runs` turns it into concrete runs over a window, and `meet` compares runs
 * pairwise, which `overlaps` uses to refuse a new timer in `add`. Timers stay in insertion order
 * in m_timers; `page` sorts only pointers to them.
 */
#include "timers.h"

#include "channel_pages.h"
#include "net.h"

#include <algorithm>
#include <charconv>
#include <ctime>

namespace velmora::sim {

namespace {

using namespace timer_bits;

// A fixed count of seconds, used only to size look-back and look-ahead windows; real day
// boundaries come from midnight(), since a local day can be an hour longer or shorter.
constexpr std::int64_t kDay = 86400;

// The formats used here ("%d.%m.%Y", "%H:%M") fit easily in the 32-byte buffer.
std::string localFormat(std::int64_t seconds, const char* format) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    char out[32];
    std::strftime(out, sizeof out, format, &tm);
    return out;
}

std::tm localTime(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    return tm;
}

// Local midnight of the day `seconds` falls on, moved by `days`.
std::int64_t midnight(std::int64_t seconds, int days) {
    std::tm tm = localTime(seconds);
    tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
    // The day may leave the month; mktime normalises it, so day 31 plus 1 becomes the 1st of the
    // next month, and day 1 minus 1 the last day of the previous one.
    tm.tm_mday += days;
    // -1 lets mktime choose daylight saving for the new date, so a midnight on the far side of a
    // clock change is not an hour off.
    tm.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&tm));
}

// `day` can be any moment of the day; only its date is kept and the clock is set to hour:minute:00
// local time.
std::int64_t localAt(std::int64_t day, int hour, int minute) {
    std::tm tm = localTime(day);
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = 0;
    tm.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&tm));
}

bool repeating(const Timer& t) {
    return (t.type & kRepeating) != 0;
}

// The times a timer runs that can meet [from, to): a single timer once, a
// repeating one on each of its weekdays at its time of day.
std::vector<std::pair<std::int64_t, std::int64_t>> runs(const Timer& t, std::int64_t from, std::int64_t to) {
    // A single timer gives its one run whatever the window; the caller's overlap test decides
    // whether it counts.
    if (!repeating(t))
        return {{t.start, t.start + t.duration}};
    std::vector<std::pair<std::int64_t, std::int64_t>> out;
    const std::tm at = localTime(t.start);
    // Starts the scan early enough that a run begun on an earlier day still reaching `from` is
    // found: duration 900 gives reach 87300, so d starts at -2; two days (172800) gives -4. A
    // negative duration counts as 0.
    const std::int64_t reach = std::max<std::int64_t>(t.duration, 0) + kDay;
    for (int d = -1 - static_cast<int>(reach / kDay);; ++d) {
        const std::int64_t day = midnight(from, d);
        // Stops at the first midnight at or after `to`; every run starting on an earlier day is
        // returned, even if it ends before `from`, because the caller tests overlap itself.
        if (day >= to)
            break;
        const std::tm dayTm = localTime(day);
        // tm_wday counts 0 for Sunday to 6 for Saturday, matching the bit order after kSunday;
        // Wednesday (3) needs bit kSunday << 3. A repeating timer with no day bits yields no runs
        // and so never overlaps anything.
        if (!(t.type & (kSunday << dayTm.tm_wday)))
            continue;
        // Only the local hour and minute of t.start are used, and nothing drops days before the
        // date of t.start.
        const std::int64_t begin = localAt(day, at.tm_hour, at.tm_min);
        out.emplace_back(begin, begin + t.duration);
    }
    return out;
}

bool meet(const Timer& a, const Timer& b) {
    // Two repeating timers meet within any week when they meet at all.
    std::int64_t from = a.start, to = a.start + a.duration;
    if (repeating(a)) {
        from = std::max(a.start, b.start);
        // Eight days from the later start give each weekday at least one run inside the window.
        to = from + 8 * kDay;
    }
    // b is expanded only around each run of a, so each pair tested is close in time.
    for (const auto& [s1, e1] : runs(a, from, to))
        for (const auto& [s2, e2] : runs(b, s1, e1))
            if (s1 < e2 && s2 < e1) // half-open: an end equal to a start is no overlap
                return true;
    return false;
}

// Escapes only the apostrophe and the double quote; '&', '<' and '>' pass through unchanged.
std::string htmlChars(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\'')
            out += "&#39;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

std::string ampersands(const std::string& text) {
    std::string out;
    for (char c : text)
        out += c == '&' ? std::string("&amp;") : std::string(1, c);
    return out;
}

// Day names keep the receiver's uneven abbreviations; a space follows every day except Saturday,
// so working days print as "Mo Tue Wed Thu Fr " with a trailing space.
std::string days(std::int64_t type) {
    static const char* names[] = {"Su", "Mo", "Tue", "Wed", "Thu", "Fr", "Sa"};
    std::string out;
    for (int d = 0; d < 7; ++d)
        if (type & (kSunday << d))
            out += std::string(names[d]) + (d < 6 ? " " : "");
    return out;
}

std::string timerEntry(const Timer& t, const std::string& channel, const std::string& description,
                       bool early2006) {
    const bool single = !repeating(t);
    // One action wins by precedence: switch over ngrab over dvr, else a non-breaking space.
    // Likewise standby beats shutdown, and finished beats error; any other status, waiting or
    // running, prints as ACTIVE.
    const char* action = (t.type & kSwitch)  ? "ZAP"
                         : (t.type & kNgrab) ? "NGRAB"
                         : (t.type & kDvr)   ? "DVR"
                                             : "&nbsp;";
    const char* post = (t.type & kStandby) ? "Standby" : (t.type & kShutdown) ? "Shutdown" : "";
    const char* status = (t.type & kFinished) ? "FINISHED" : (t.type & kError) ? "ERROR" : "ACTIVE";
    const std::string name = early2006 ? htmlChars(channel) : ampersands(channel);
    // The order matters for later builds: "Tom & Jerry's" becomes "Tom &amp; Jerry&amp;#39;s",
    // while early builds give "Tom & Jerry&#39;s". Channel names never get htmlChars in later
    // builds, so an apostrophe stays raw there.
    const std::string text = early2006 ? htmlChars(description) : ampersands(htmlChars(description));
    return "<timer>\n\t<type>" + std::string(single ? "SINGLE" : "REPEATING") + "</type>\n\t<days>" +
           (single ? std::string() : days(t.type)) + "</days>\n\t<action>" + action +
           "</action>\n\t<postaction>" + post + "</postaction>\n\t<status>" + status +
           "</status>\n\t<typedata>" + std::to_string(t.type) + "</typedata>\n\t<service>\n\t\t<reference>" +
           referenceText(t.reference) + "</reference>\n\t\t<name>" + name +
           "</name>\n\t</service>\n\t<event>\n\t\t<date>" + localFormat(t.start, "%d.%m.%Y") +
           "</date>\n\t\t<time>" + localFormat(t.start, "%H:%M") + "</time>\n\t\t<start>" +
           std::to_string(t.start) + "</start>\n\t\t<duration>" + std::to_string(t.duration) +
           "</duration>\n\t\t<description>" + text + "</description>\n\t</event>\n</timer>\n";
}

// A leading integer is enough, so "12abc" reads as 12; on an empty, non-numeric or out-of-range
// text the result is false and `value` keeps what it held, which callers rely on for their 0
// defaults.
bool number(const std::string& text, std::int64_t& value) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc{} && end != text.data();
}

// An option as the receiver's option parser gives it: decoded once (by parseQuery).
std::string option(const std::map<std::string, std::string>& options, const char* name) {
    // A missing option reads as the empty string, which number() rejects.
    auto it = options.find(name);
    return it == options.end() ? std::string() : it->second;
}

// References are decoded a second time; DVB references are equal whatever
// their service type (the third field).
bool sameService(const std::string& a, const std::string& b) {
    if (a == b)
        return true;
    auto fields = [](const std::string& r) {
        std::vector<std::string> out;
        std::size_t at = 0;
        // Splitting on every ':' gives one more field than there are colons, including an empty
        // last field after a trailing colon.
        for (std::size_t colon; (colon = r.find(':', at)) != std::string::npos; at = colon + 1)
            out.push_back(r.substr(at, colon - at));
        out.push_back(r.substr(at));
        return out;
    };
    auto fa = fields(a), fb = fields(b);
    // Only DVB references (first field "1") with at least 11 fields and the same field count get
    // the loose comparison; "1:0:1:..." and "1:0:19:..." with the rest equal match.
    if (fa.size() < 11 || fb.size() != fa.size() || fa[0] != "1" || fb[0] != "1")
        return false;
    fa[2] = fb[2];
    return fa == fb;
}

} // namespace

// Expects at least two services in the lineup; indexes 0 and 1 are read without a check.
TimerList TimerList::sample(const Lineup& lineup, std::int64_t now) {
    TimerList list;
    const std::string first = lineup.services[0].reference;
    const std::string second = lineup.services[1].reference;
    // The bits for Monday to Friday.
    const std::int64_t workdays =
        (kSunday << 1) | (kSunday << 2) | (kSunday << 3) | (kSunday << 4) | (kSunday << 5);
    list.m_timers.push_back({kRecord | kDvr | kWaiting | kRepeating | workdays, first,
                             lineup.services[0].name + "/Tagesschau", localAt(midnight(now, 0), 20, 0), 900});
    // Sixty seconds long and already finished, so it is ignored by overlap checks and removed by
    // cleanUp.
    list.m_timers.push_back({kSwitch | kFinished, first, lineup.services[0].name + "/Sportschau",
                             localAt(midnight(now, -1), 19, 30), 60});
    list.m_timers.push_back({kRecord | kDvr | kWaiting | kStandby, second,
                             lineup.services[1].name + "/Tom & Jerry's Party",
                             localAt(midnight(now, 1), 20, 45), 6600});
    return list;
}

std::string TimerList::page(bool early2006) const {
    std::vector<const Timer*> sorted;
    for (const Timer& t : m_timers)
        sorted.push_back(&t);
    // Repeating timers sort before single ones and each kind by start; stable_sort keeps insertion
    // order for equal starts.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Timer* a, const Timer* b) {
        if (repeating(*a) != repeating(*b))
            return repeating(*a);
        return a->start < b->start;
    });
    std::string groups[2];
    for (const Timer* t : sorted) {
        // Splits at the first '/', so later slashes stay in the title; without any slash the
        // channel is empty and the whole text is the title.
        const std::size_t slash = t->descr.find('/');
        const std::string channel = slash == std::string::npos ? std::string() : t->descr.substr(0, slash);
        const std::string title = slash == std::string::npos ? t->descr : t->descr.substr(slash + 1);
        groups[repeating(*t) ? 0 : 1] +=
            timerEntry(*t, channel.empty() ? "No channel available" : channel,
                       title.empty() ? "No description available" : title, early2006);
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\t<timers>\n\t" + groups[0] + "\n\t" + groups[1] +
           "\n</timers>\n\n";
}

bool TimerList::overlaps(const Timer& timer) const {
    for (const Timer& t : m_timers) {
        // Finished or failed single timers never block a new one; repeating timers count whatever
        // their status bits say.
        if (!repeating(t) && (t.type & (kFinished | kError)))
            continue;
        if (meet(timer, t))
            return true;
    }
    return false;
}

std::optional<std::string> TimerList::add(const std::map<std::string, std::string>& options,
                                          const Lineup& lineup) {
    Timer t;
    t.reference = percentDecode(option(options, "ref"), false);
    const std::string startText = option(options, "start");
    const std::string durationText = option(options, "duration");
    // The numeric pair is used only when both are present; otherwise the date-and-time fields
    // apply, each missing one reading as 0.
    if (!startText.empty() && !durationText.empty()) {
        number(startText, t.start);
        number(durationText, t.duration);
    } else {
        // The receiver's local time, field by field.
        auto field = [&](const char* name) {
            std::int64_t v = 0;
            number(option(options, name), v);
            return static_cast<int>(v);
        };
        std::tm begin{};
        begin.tm_mday = field("sday");
        // A missing month gives tm_mon -1, which mktime normalises to December of the year before.
        begin.tm_mon = field("smonth") - 1;
        begin.tm_year = field("syear") - 1900;
        begin.tm_hour = field("shour");
        begin.tm_min = field("smin");
        begin.tm_isdst = -1;
        std::tm end{};
        end.tm_mday = field("eday");
        end.tm_mon = field("emonth") - 1;
        end.tm_year = field("eyear") - 1900;
        end.tm_hour = field("ehour");
        end.tm_min = field("emin");
        end.tm_isdst = -1;
        t.start = static_cast<std::int64_t>(std::mktime(&begin));
        // An end before the begin gives a negative duration; mktime's -1 on failure is kept as it
        // is.
        t.duration = static_cast<std::int64_t>(std::mktime(&end)) - t.start;
    }
    std::string descr = percentDecode(option(options, "descr"), false);
    // Every '~' in the decoded description becomes '&'.
    std::replace(descr.begin(), descr.end(), '~', '&');
    std::string channel = percentDecode(option(options, "channel"), false);
    // A leading "(...) " prefix is dropped: "(12) Das Erste" leaves "Das Erste"; without ") " the
    // name stays whole.
    if (!channel.empty() && channel[0] == '(') {
        const std::size_t close = channel.find(") ");
        if (close != std::string::npos)
            channel = channel.substr(close + 2);
    }
    if (channel.empty()) {
        const int service = lineup.find(t.reference);
        if (service < 0)
            return std::nullopt; // the receiver reads the name of no service, and crashes
        channel = lineup.services[static_cast<std::size_t>(service)].name;
    }
    std::int64_t after = 0;
    // The after_event value is OR-ed into the type bits unchanged, so a client sending the standby
    // or shutdown bit value sets that post action.
    number(option(options, "after_event"), after);
    const std::string action = option(options, "action");
    // "zap" sets the switch bit alone; "ngrab" records with ngrab; any other or missing action
    // records with DVR.
    t.type = kWaiting | after |
             (action == "zap"     ? kSwitch
              : action == "ngrab" ? (kRecord | kNgrab)
                                  : (kRecord | kDvr));
    if (option(options, "timer") == "repeating") {
        t.type |= kRepeating;
        static const char* names[] = {"su", "mo", "tu", "we", "th", "fr", "sa"};
        // Day option names run Sunday first, matching kSunday << tm_wday in runs().
        for (int d = 0; d < 7; ++d)
            if (option(options, names[d]) == "on")
                t.type |= kSunday << d;
    }
    t.descr = channel + "/" + descr;
    // An overlapping timer is answered with the message and not stored.
    if (overlaps(t))
        return std::string(kTimerOverlaps);
    m_timers.push_back(std::move(t));
    return std::string(kTimerCreated);
}

void TimerList::remove(const std::map<std::string, std::string>& options) {
    const std::string reference = percentDecode(option(options, "ref"), false);
    std::int64_t start = 0, type = 0;
    number(option(options, "start"), start);
    number(option(options, "type"), type);
    // Every timer with the exact start and the same service goes, so several can be removed at
    // once; a missing start reads as 0.
    std::erase_if(m_timers, [&](const Timer& t) {
        if (t.start != start || !sameService(t.reference, reference))
            return false;
        // Single timers match whatever type is sent; repeating ones also need the same weekday
        // bits.
        return !repeating(t) || (t.type & kDays) == (type & kDays);
    });
}

void TimerList::cleanUp() {
    // The same test that overlaps() uses to skip timers; repeating timers stay even when marked
    // finished.
    std::erase_if(m_timers, [](const Timer& t) { return !repeating(t) && (t.type & (kFinished | kError)); });
}

std::string timerDeletedPage() {
    return "<html>\n\t<head>\n\t\t<title>Info</title>\n\t</head>\n\t<body>\n\t\tTimer event deleted "
           "successfully.\n\t\t<script>\n\t\t\twindow.setTimeout(\"close()\", "
           "3000);\n\t\t</script>\n\t</body>\n"
           "</html>\n";
}

} // namespace velmora::sim
