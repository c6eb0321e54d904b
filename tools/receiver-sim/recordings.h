#pragma once

// The recordings on the receiver's disk: their list (/xml/services mode 3),
// their bytes (made from a service's test picture, in slices as the receiver
// writes them) and the pages that name them. Standard library only.

#include "lineup.h"
#include "ts.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velmora::sim {

// The receiver cuts recordings into slices of 1 GiB, aligned to packets.
constexpr std::uint64_t kDefaultSliceSize = 1073741696;

struct Recording {
    std::string file;         // the name under /hdd/movie/, e.g. "25-01-15 - Das Erste - Tagesschau.ts"
    std::string reference;    // the channel's reference followed by "/hdd/movie/<file>"
    std::string name;         // the title the receiver stores with it (UTF-8, unescaped)
    int service = 0;          // the service whose test picture fills it
    bool knownService = true; // false: rebuilt by the receiver, with no transponder to show
    std::uint64_t size = 0;   // bytes, a whole number of packets
    std::uint64_t sliceSize = kDefaultSliceSize;

    std::size_t sliceCount() const;
};

// A few recordings that exercise the program: several slices, '&' and
// non-ASCII letters in the title, one the receiver rebuilt from its file
// name; plus, when `bigSize` is not 0, one of that many bytes (rounded down
// to whole packets) in slices of 1 GiB.
std::vector<Recording> defaultRecordings(const Lineup& lineup, std::uint64_t bigSize);

// /xml/services?mode=3&submode=4: the list as the receiver writes it.
std::string recordingsPage(const std::vector<Recording>& recordings);

// /movie.m3u?ref=REF: the movie stream server's address followed by the
// reference from "/hdd/movie" on (the whole reference when it has none);
// spaces as %20, or raw as January 2006 builds send them.
std::string moviePlaylist(int moviePort, const std::string& reference, bool rawSpaces);

// Writes the bytes of a recording from the start, in pieces, up to `end`
// bytes (at most its size); stops early when `send` returns false. Returns
// the number of bytes written.
std::uint64_t writeRecording(const Recording& recording, const TsFile& picture, std::uint64_t end,
                             const std::function<bool(const std::string&)>& send);

} // namespace velmora::sim
