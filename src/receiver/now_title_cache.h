#pragma once

// What is on now on the channels of the list: the titles read from the
// receiver for the rows in view, each kept until its event ends, and the rule
// for when the receiver may be asked for the next one. The receiver answers
// from its one main loop on a slow processor, so it is asked little: for rows
// in view only, at most two requests a second, one at a time, and never while
// a zap or a page load is in flight. Standard library only.

#include "platform/clock.h"
#include "receiver/channel_directory.h"
#include "receiver/service_guide.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

class NowTitleCache {
public:
    // Requests start at least this far apart.
    static constexpr std::int64_t kMinRequestIntervalMs = 500;
    // A channel without a title now (no guide data, an unknown reference, a
    // gap between events) is asked again after this at the latest.
    static constexpr std::int64_t kNoTitleRetryMs = 15 * 60 * 1000;
    // A request that failed is tried again after this.
    static constexpr std::int64_t kFailureRetryMs = 60 * 1000;
    // Events asked for per channel: the first may have ended already.
    static constexpr int kGuideEntries = 3;

    explicit NowTitleCache(const Clock& clock);

    // The channels of the rows in view, in the order they are asked for.
    void setRowsInView(std::vector<std::string> references);
    // A zap or a page load is in flight: nothing is asked meanwhile.
    void setBusy(bool busy);

    // The channel to ask for now, or nothing: busy, no rows in view, a
    // request in flight, the last one too recent, or every row in view known.
    // What it returns counts as asked from now on; the answer goes to
    // store() or failed().
    std::optional<std::string> nextRequest();
    // The path of the receiver's page that answers such a request.
    static std::string requestPath(const std::string& reference);

    // The receiver's guide of `reference` has come: its event on air (the
    // title until that event ends), or none.
    void store(const std::string& reference, const ServiceGuide& guide);
    // The request for `reference` failed.
    void failed(const std::string& reference);

    // The title on now, while it is known: empty when the channel has none;
    // nothing when it has not been read or its event has ended.
    std::optional<std::string> title(const std::string& reference) const;

    // Every title is forgotten (another receiver, the lists read anew).
    void clear();

private:
    struct Entry {
        std::string title;
        std::int64_t expiresMs = 0; // UTC milliseconds
    };
    bool fresh(const std::string& reference, std::int64_t nowMs) const;

    const Clock& m_clock;
    std::vector<std::string> m_inView;
    std::map<std::string, Entry> m_entries;
    std::optional<std::string> m_inFlight;
    std::optional<std::int64_t> m_lastRequestMs;
    bool m_busy = false;
};

} // namespace velmora
