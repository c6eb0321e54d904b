/*
 * Picks which channel's current title the receiver is asked for, and keeps the answers with an
 * expiry. nextRequest() names the first row in view without a fresh entry, marks it in flight and
 * stamps the time. store() or failed() clears the mark and writes an entry whose expiry decides
 * when that row is asked again. title() reads fresh entries only.
 */
#include "receiver/now_title_cache.h"

namespace velmora {

NowTitleCache::NowTitleCache(const Clock& clock)
    : m_clock(clock) {}

void NowTitleCache::setRowsInView(std::vector<std::string> references) {
    m_inView = std::move(references);
}

void NowTitleCache::setBusy(bool busy) {
    m_busy = busy;
}

bool NowTitleCache::fresh(const std::string& reference, std::int64_t nowMs) const {
    const auto found = m_entries.find(reference);
    // An entry that expires exactly at nowMs is stale.
    return found != m_entries.end() && nowMs < found->second.expiresMs;
}

std::optional<std::string> NowTitleCache::nextRequest() {
    if (m_busy || m_inFlight || m_inView.empty())
        return std::nullopt;
    const std::int64_t now = m_clock.utcMilliseconds();
    // A clock set back counts as time passed.
    if (m_lastRequestMs && now >= *m_lastRequestMs && now - *m_lastRequestMs < kMinRequestIntervalMs)
        return std::nullopt;
    for (const std::string& reference : m_inView) {
        if (fresh(reference, now))
            continue;
        m_inFlight = reference;
        m_lastRequestMs = now;
        return reference;
    }
    return std::nullopt;
}

std::string NowTitleCache::requestPath(const std::string& reference) {
    return serviceGuidePath(reference, kGuideEntries);
}

void NowTitleCache::store(const std::string& reference, const ServiceGuide& guide) {
    if (m_inFlight == reference)
        m_inFlight.reset();
    const std::int64_t nowMs = m_clock.utcMilliseconds();
    const std::int64_t now = nowMs / 1000;
    // The default expiry is now plus 15 minutes, pulled earlier to the next start when that comes
    // first: at 1000 s, with an event from 1300 s, it ends at 1,300,000 ms instead of 1,900,000
    // ms.
    Entry entry{std::string(), nowMs + kNoTitleRetryMs};
    if (const std::optional<std::size_t> onAir = guide.eventAt(now)) {
        const GuideEntry& event = guide.events[*onAir];
        entry.title = event.title;
        entry.expiresMs = event.end() * 1000;
    } else {
        // Between events: nothing on until the next one begins.
        for (const GuideEntry& event : guide.events)
            if (event.start > now && event.start * 1000 < entry.expiresMs)
                entry.expiresMs = event.start * 1000;
    }
    m_entries[reference] = std::move(entry);
}

void NowTitleCache::failed(const std::string& reference) {
    if (m_inFlight == reference)
        m_inFlight.reset();
    m_entries[reference] = Entry{std::string(), m_clock.utcMilliseconds() + kFailureRetryMs};
}

std::optional<std::string> NowTitleCache::title(const std::string& reference) const {
    if (!fresh(reference, m_clock.utcMilliseconds()))
        return std::nullopt;
    return m_entries.at(reference).title;
}

void NowTitleCache::clear() {
    // The time of the last request is kept, so the interval still holds after clearing.
    m_entries.clear();
    m_inFlight.reset();
}

} // namespace velmora
