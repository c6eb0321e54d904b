/*
 * Writes and reads the file of the program's own timers and keeps their schedule.
 * localTimersText() writes one tab-separated line per timer and turns tabs and line breaks in the
 * texts into blanks, so readLocalTimers() can split each line back into its six fields. Reading
 * checks every field, caps the count, and sorts the timers into those still ahead and those
 * passed. LocalTimerSchedule keeps its timers sorted by start, plus a copy of the one that
 * records. The caller asks due() for a step and answers with started() or finished(), which is
 * where a timer leaves the list.
 */
#include "receiver/local_timers.h"

#include <algorithm>
#include <charconv>

namespace velmora {

namespace {

std::string oneLine(std::string text) {
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
    return text;
}

// Every tab splits and empty fields are kept: "a\t\tb" gives "a", "" and "b", a line without a tab
// gives one field, and a trailing tab gives a last empty field.
std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> result;
    std::size_t from = 0;
    while (true) {
        const std::size_t tab = line.find('\t', from);
        result.push_back(
            line.substr(from, tab == std::string_view::npos ? std::string_view::npos : tab - from));
        if (tab == std::string_view::npos)
            return result;
        from = tab + 1;
    }
}

// The whole text must read as a decimal: "12x", "" and "+5" give nothing, "-5" reads (the callers
// reject it), and a value past int64 is an error too.
std::optional<std::int64_t> number(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The spans are half-open: a timer recording until 1720 and another recording from 1720 do not
// share a second.
bool sharesTime(const LocalTimer& a, const LocalTimer& b) {
    return a.recordFrom() < b.recordUntil() && b.recordFrom() < a.recordUntil();
}

// A year's worth of seconds: no event lasts longer, and sums stay far from overflow.
constexpr std::int64_t kLongestEvent = 366 * 24 * 3600;
// Caps the start so that start plus duration plus margin stays far inside int64.
constexpr std::int64_t kLatestStart = std::int64_t{1} << 40;

} // namespace

std::optional<std::size_t> overlappingTimer(const std::vector<LocalTimer>& timers, const LocalTimer& timer) {
    for (std::size_t i = 0; i < timers.size(); ++i)
        if (sharesTime(timers[i], timer))
            return i;
    return std::nullopt;
}

// Numbers go out through std::to_string, which number() reads back; the reference is flattened
// like the texts.
std::string localTimersText(const std::vector<LocalTimer>& timers) {
    std::string text;
    for (const LocalTimer& timer : timers) {
        text += std::to_string(timer.start) + '\t' + std::to_string(timer.duration) + '\t' +
                (timer.overrides ? "1" : "0") + '\t' + oneLine(timer.reference) + '\t' +
                oneLine(timer.channel) + '\t' + oneLine(timer.title) + '\n';
    }
    return text;
}

LocalTimersRead readLocalTimers(std::string_view text, std::int64_t now) {
    LocalTimersRead read;
    std::size_t lineNumber = 0;
    std::size_t from = 0;
    // Lines end at LF, and a CR before it is dropped. A last line without LF is read too. Blank
    // lines are passed over without a message but still counted.
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(from, end - from);
        from = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            continue;
        const auto skip = [&](const std::string& why) {
            read.skipped.push_back("line " + std::to_string(lineNumber) + ": " + why);
        };
        const std::vector<std::string_view> parts = fields(line);
        if (parts.size() != 6) {
            skip("6 fields expected, " + std::to_string(parts.size()) + " found");
            continue;
        }
        const std::optional<std::int64_t> start = number(parts[0]);
        const std::optional<std::int64_t> duration = number(parts[1]);
        // The checks run in this order, and only the first failure is reported for a line.
        if (!start || *start <= 0 || *start > kLatestStart) {
            skip("the start is no time");
            continue;
        }
        if (!duration || *duration <= 0 || *duration > kLongestEvent) {
            skip("the duration is no length");
            continue;
        }
        if (parts[2] != "0" && parts[2] != "1") {
            skip("the conflict mark is neither 0 nor 1");
            continue;
        }
        if (parts[3].empty()) {
            skip("no channel reference");
            continue;
        }
        // The cap counts kept timers only, and it comes before the time test: once 500 are kept,
        // every further valid line is skipped, passed ones too.
        if (read.timers.size() >= kMaxLocalTimers) {
            skip("more than " + std::to_string(kMaxLocalTimers) + " timers");
            continue;
        }
        LocalTimer timer;
        timer.start = *start;
        timer.duration = *duration;
        timer.overrides = parts[2] == "1";
        timer.reference = std::string(parts[3]);
        timer.channel = std::string(parts[4]);
        timer.title = std::string(parts[5]);
        // A recording time that ends exactly at `now` counts as passed.
        if (timer.recordUntil() <= now)
            read.passed.push_back(std::move(timer));
        else
            read.timers.push_back(std::move(timer));
    }
    return read;
}

void LocalTimerSchedule::setTimers(std::vector<LocalTimer> timers) {
    m_timers = std::move(timers);
    // A stable sort keeps the file order of timers with equal starts; due() relies on the order to
    // stop at the first timer that is not yet due.
    std::stable_sort(m_timers.begin(), m_timers.end(),
                     [](const LocalTimer& a, const LocalTimer& b) { return a.start < b.start; });
}

// On an overlap nothing changes, and the index is into the current sorted list; otherwise the
// timer goes in by copy and a fresh sort.
std::optional<std::size_t> LocalTimerSchedule::add(const LocalTimer& timer) {
    if (const std::optional<std::size_t> other = overlappingTimer(m_timers, timer))
        return other;
    std::vector<LocalTimer> timers = m_timers;
    timers.push_back(timer);
    setTimers(std::move(timers));
    return std::nullopt;
}

void LocalTimerSchedule::remove(std::size_t index) {
    if (index >= m_timers.size())
        return;
    // The running timer is matched by value, as is the timer that finished() erases.
    if (m_running == m_timers[index])
        m_running.reset();
    m_timers.erase(m_timers.begin() + static_cast<std::ptrdiff_t>(index));
}

// One step per call. While a timer records, nothing but its Stop can come. Otherwise only the
// earliest timer is looked at: every timer has the same margin, so a later start cannot be due
// sooner. Example: at 1000, a timer starting at 1100 for 60 s records from 980 to 1280, so the
// step is Start.
LocalTimerStep LocalTimerSchedule::due(std::int64_t now) const {
    if (m_running) {
        if (now >= m_running->recordUntil())
            return {LocalTimerStep::Kind::Stop, *m_running};
        return {};
    }
    for (const LocalTimer& timer : m_timers) {
        if (timer.recordFrom() > now)
            break;
        if (now >= timer.recordUntil())
            return {LocalTimerStep::Kind::Drop, timer};
        return {LocalTimerStep::Kind::Start, timer};
    }
    return {};
}

// The timer stays in m_timers while it records; only finished() removes it.
void LocalTimerSchedule::started(const LocalTimer& timer) {
    m_running = timer;
}

void LocalTimerSchedule::finished(const LocalTimer& timer) {
    if (m_running == timer)
        m_running.reset();
    // Only the first equal timer leaves the list; a second identical one would stay.
    const auto at = std::find(m_timers.begin(), m_timers.end(), timer);
    if (at != m_timers.end())
        m_timers.erase(at);
}

// The pointer stays valid until m_running next changes.
const LocalTimer* LocalTimerSchedule::running() const {
    return m_running ? &*m_running : nullptr;
}

// Example: at 1000, with the first waiting timer recording from 1500, the answer is 500; a moment
// already passed gives 0.
std::int64_t LocalTimerSchedule::secondsToNext(std::int64_t now) const {
    if (m_running)
        return std::max<std::int64_t>(0, m_running->recordUntil() - now);
    if (m_timers.empty())
        return -1;
    return std::max<std::int64_t>(0, m_timers.front().recordFrom() - now);
}

} // namespace velmora
