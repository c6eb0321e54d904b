/*
 * Keeps two bouquet lists, index 0 for TV and 1 for radio, and answers position lookups against
 * them. Every lookup checks its indices and gives nullptr or nullopt instead of throwing.
 * loadChannelLists reads both receiver pages before it touches the directory, so a failure leaves
 * the earlier lists in place.
 */
#include "receiver/channel_directory.h"

#include "http/client.h"

namespace velmora {

namespace {

// Any kind other than Radio maps to the TV slot.
std::size_t index(ChannelKind kind) {
    return kind == ChannelKind::Radio ? 1 : 0;
}

} // namespace

void ChannelDirectory::setBouquets(ChannelKind kind, std::vector<Bouquet> bouquets) {
    m_lists[index(kind)] = std::move(bouquets);
}

const std::vector<Bouquet>& ChannelDirectory::bouquets(ChannelKind kind) const {
    return m_lists[index(kind)];
}

bool ChannelDirectory::empty() const {
    return m_lists[0].empty() && m_lists[1].empty();
}

const Channel* ChannelDirectory::channelAt(const ChannelPosition& position) const {
    const std::vector<Bouquet>& list = bouquets(position.kind);
    if (position.bouquet >= list.size() || position.channel >= list[position.bouquet].channels.size())
        return nullptr;
    return &list[position.bouquet].channels[position.channel];
}

// The preferred bouquet is searched first, so a channel listed in several bouquets stays in the
// one being shown. An out-of-range preferred bouquet just falls through to the full search.
// Duplicates resolve to their first place.
std::optional<ChannelPosition> ChannelDirectory::find(const std::string& reference,
                                                      const std::optional<ChannelPosition>& preferred) const {
    if (preferred) {
        const std::vector<Bouquet>& list = bouquets(preferred->kind);
        if (preferred->bouquet < list.size()) {
            const std::vector<Channel>& channels = list[preferred->bouquet].channels;
            for (std::size_t c = 0; c < channels.size(); ++c)
                if (channels[c].reference == reference)
                    return ChannelPosition{preferred->kind, preferred->bouquet, c};
        }
    }
    for (ChannelKind kind : {ChannelKind::Tv, ChannelKind::Radio}) {
        const std::vector<Bouquet>& list = bouquets(kind);
        for (std::size_t b = 0; b < list.size(); ++b)
            for (std::size_t c = 0; c < list[b].channels.size(); ++c)
                if (list[b].channels[c].reference == reference)
                    return ChannelPosition{kind, b, c};
    }
    return std::nullopt;
}

std::optional<ChannelPosition> ChannelDirectory::neighbour(const ChannelPosition& position, int step) const {
    const std::vector<Bouquet>& list = bouquets(position.kind);
    if (position.bouquet >= list.size())
        return std::nullopt;
    const std::size_t count = list[position.bouquet].channels.size();
    if (position.channel >= count)
        return std::nullopt;
    const long long size = static_cast<long long>(count);
    // Adding `size` before the second modulo keeps negative steps in range: channel 0, step -1 and
    // size 5 give -1 % 5 = -1, then 4. Large steps wrap more than once: channel 3, step 7 gives 10
    // % 5 = 0.
    const long long moved = ((static_cast<long long>(position.channel) + step) % size + size) % size;
    return ChannelPosition{position.kind, position.bouquet, static_cast<std::size_t>(moved)};
}

ChannelListsAnswer loadChannelLists(http::Client& client, const ReceiverUrl& url,
                                    ChannelDirectory& directory) {
    ChannelListsAnswer answer;
    // The lists are read into locals; the directory changes only after both pages have been
    // handled.
    std::vector<Bouquet> lists[2];
    const char* paths[2] = {kTvBouquetsPath, kRadioBouquetsPath};
    for (std::size_t i = 0; i < 2; ++i) {
        try {
            // A list may be larger than the receiver's other pages.
            lists[i] =
                parseChannelList(client.get(url(paths[i]), static_cast<std::int64_t>(kMaxChannelListSize)));
        } catch (const http::Error& e) {
            // A 404 on the TV page gives NotOffered and the radio page is never asked for. A 404
            // on the radio page leaves lists[1] empty and still loads.
            if (e.status() == 404) {
                if (i == 0) {
                    answer.status = ChannelListsAnswer::Status::NotOffered;
                    return answer;
                }
                continue; // no radio page: no radio bouquets
            }
            // Any other failure keeps the default Failed status with the message and leaves the
            // directory untouched.
            answer.message = e.what();
            return answer;
        } catch (const std::exception& e) {
            answer.message = e.what();
            return answer;
        }
    }
    directory.setBouquets(ChannelKind::Tv, std::move(lists[0]));
    directory.setBouquets(ChannelKind::Radio, std::move(lists[1]));
    answer.status = ChannelListsAnswer::Status::Loaded;
    return answer;
}

} // namespace velmora
