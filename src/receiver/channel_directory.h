#pragma once

// The receiver's TV and radio bouquets with their channels, as the channel
// list shows them: finding a channel, and the previous and next channel of a
// bouquet. Standard library only.

#include "receiver/channel_list.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

namespace http {
class Client;
}

enum class ChannelKind { Tv = 0, Radio = 1 };

// A channel's place: its list, its bouquet, its row.
struct ChannelPosition {
    ChannelKind kind = ChannelKind::Tv;
    std::size_t bouquet = 0;
    std::size_t channel = 0;
    bool operator==(const ChannelPosition&) const = default;
};

class ChannelDirectory {
public:
    void setBouquets(ChannelKind kind, std::vector<Bouquet> bouquets);
    const std::vector<Bouquet>& bouquets(ChannelKind kind) const;
    bool empty() const;

    // The channel at `position`; nullptr when there is none.
    const Channel* channelAt(const ChannelPosition& position) const;
    // Where the channel of `reference` is: in `preferred`'s bouquet when it is
    // there, else its first place (TV first, bouquets in order).
    std::optional<ChannelPosition> find(const std::string& reference,
                                        const std::optional<ChannelPosition>& preferred = std::nullopt) const;
    // The channel `step` rows on within the bouquet (-1 previous, 1 next),
    // wrapping around at either end; nothing when the bouquet is empty or
    // `position` is outside it.
    std::optional<ChannelPosition> neighbour(const ChannelPosition& position, int step) const;

private:
    std::vector<Bouquet> m_lists[2];
};

// How reading the lists from the receiver went.
struct ChannelListsAnswer {
    enum class Status {
        Loaded,
        NotOffered, // the receiver has no such page (404): an older image
        Failed,
    };
    Status status = Status::Failed;
    std::string message; // for Failed
};

// The receiver URL of a path, credentials included, built at each use.
using ReceiverUrl = std::function<std::string(const std::string& path)>;

// Asks the receiver for the TV bouquets, then the radio bouquets, and puts
// them into `directory` only when the TV list has been read (a receiver
// without the radio page keeps an empty radio list). Never throws.
ChannelListsAnswer loadChannelLists(http::Client& client, const ReceiverUrl& url,
                                    ChannelDirectory& directory);

} // namespace velmora
