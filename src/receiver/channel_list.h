#pragma once

// The receiver's bouquets and their channels, as its /xml/services page lists
// them. Standard library only.

#include "platform/failure.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

struct Channel {
    std::string reference; // as the receiver takes it back in a zap
    std::string name;      // clean UTF-8, one line; empty where the receiver has no name for it
    bool operator==(const Channel&) const = default;
};

struct Bouquet {
    std::string reference;
    std::string name;
    std::vector<Channel> channels;
    bool operator==(const Bouquet&) const = default;
};

// The TV bouquets with their channels (mode 0, submode 4).
inline constexpr const char* kTvBouquetsPath = "/xml/services?mode=0&submode=4";
// The radio bouquets (mode 1, submode 5: the receiver's table of lists is read
// with the wrong row length, so submode 4 gives the radio providers).
inline constexpr const char* kRadioBouquetsPath = "/xml/services?mode=1&submode=5";

// Larger answers, or more bouquets and channels together, are not taken for
// a channel list (a full receiver holds a few thousand channels).
inline constexpr std::size_t kMaxChannelListSize = 8 * 1024 * 1024;
inline constexpr std::size_t kMaxChannelListEntries = 20000;

// The page is not a channel list, is broken or is too large.
class ChannelListError : public Failure {
public:
    using Failure::Failure;
};

// Reads the page as the receiver writes it: the root element named after the
// list ("bouquets", "unknowns", ...), each directory entry opening that tag
// with its reference and name, its services one a line; names filtered and
// escaped twice ("&amp;amp;" is "&"), references once. Markers, directories,
// entries without a valid reference are left out; a channel without a name
// keeps an empty one. Throws ChannelListError for anything else.
std::vector<Bouquet> parseChannelList(std::string_view page);

} // namespace velmora
