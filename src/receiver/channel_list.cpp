/*
 * Turns the receiver's services page into bouquets of channels by plain text search rather than an
 * XML parser. parseChannelList checks the size, finds the root element past any XML declaration
 * and takes its tag, less the trailing 's', as the tag that opens each bouquet. It then walks the
 * bouquets in order, and within each the services and nested directories, handing each entry to
 * readHead for its reference and name. One counter caps bouquets and entries together, and only
 * services whose reference parses and is neither a directory nor a marker become channels.
 */
#include "receiver/channel_list.h"

#include "receiver/receiver_text.h"
#include "receiver/service_reference.h"

#include <algorithm>
#include <optional>

namespace velmora {

namespace {

// What readHead found in one entry: the decoded reference, the name (empty when the entry has
// none) and the offset where the search for the entry's further parts may go on.
struct Entry {
    std::string reference;
    std::string name;
    std::size_t end = 0; // just past the entry's head (reference and name)
};

// The reference and the optional name that follow `from` in `page`, up to
// `limit`. A name may hold '<' as it stands: it ends at the first "</name>".
std::optional<Entry> readHead(std::string_view page, std::size_t from, std::size_t limit) {
    constexpr std::string_view kOpen = "<reference>", kClose = "</reference>";
    constexpr std::string_view kNameOpen = "<name>", kNameClose = "</name>";
    // Cutting the page at limit keeps every search inside the current entry, so a reference or
    // closing tag that lies only in a later entry counts as missing here.
    const std::string_view head = page.substr(0, limit);
    std::size_t at = head.find(kOpen, from);
    if (at == std::string_view::npos)
        return std::nullopt;
    at += kOpen.size();
    const std::size_t close = head.find(kClose, at);
    if (close == std::string_view::npos)
        throw ChannelListError("a reference of the channel list is not closed");
    Entry entry;
    entry.reference = decodeEntities(head.substr(at, close - at));
    entry.end = close + kClose.size();
    // A name is read only when "<name>" follows "</reference>" directly; otherwise it stays empty
    // and end stays just past the reference.
    if (head.substr(entry.end, kNameOpen.size()) == kNameOpen) {
        const std::size_t nameAt = entry.end + kNameOpen.size();
        const std::size_t nameClose = head.find(kNameClose, nameAt);
        if (nameClose == std::string_view::npos)
            throw ChannelListError("a name of the channel list is not closed");
        // Escaped once by the entry, once more with the whole list.
        entry.name = receiverText(decodeEntities(head.substr(nameAt, nameClose - nameAt)), false);
        entry.end = nameClose + kNameClose.size();
    }
    return entry;
}

} // namespace

std::vector<Bouquet> parseChannelList(std::string_view page) {
    // The size is checked before any search, so an oversized answer costs no scan.
    if (page.size() > kMaxChannelListSize)
        throw ChannelListError("the answer is too large for a channel list (" + std::to_string(page.size()) +
                               " bytes)");
    // The root: "<" + tag + "s>", past the XML declaration.
    std::size_t at = page.find("?>");
    // With no "?>" the search for the root starts at the page's first byte.
    at = page.find('<', at == std::string_view::npos ? 0 : at + 2);
    const std::size_t rootEnd = at == std::string_view::npos ? at : page.find('>', at);
    // rootEnd - at counts the '<' and the root's name, so 3 to 32 allows a name of 2 to 31
    // characters, which must end in 's'.
    if (rootEnd == std::string_view::npos || rootEnd - at < 3 || rootEnd - at > 32 ||
        page[rootEnd - 1] != 's')
        throw ChannelListError("the answer is not a channel list");
    // For "<bouquets>" at position k, rootEnd is k + 9 and the tag is the 7 characters from k + 1:
    // "bouquet".
    const std::string tag(page.substr(at + 1, rootEnd - at - 2));
    // Only lowercase letters and '_' pass, which turns away roots with attributes, namespaces or a
    // leading '?' or '!'.
    for (char c : tag)
        if (!(c >= 'a' && c <= 'z') && c != '_')
            throw ChannelListError("the answer is not a channel list");
    const std::string closeRoot = "</" + tag + "s>";
    // The last closing root is taken, and one lying before the root's own opening counts as
    // missing.
    const std::size_t end = page.rfind(closeRoot);
    if (end == std::string_view::npos || end < rootEnd)
        throw ChannelListError("the channel list is cut short");
    const std::string_view body = page.substr(0, end);
    const std::string openDirectory = "<" + tag + ">";
    const std::string closeDirectory = "</" + tag + ">";
    constexpr std::string_view kService = "<service>", kServiceClose = "</service>";

    std::vector<Bouquet> bouquets;
    std::size_t entries = 0;
    // Bouquets, services and nested directories all count, including those later left out; the
    // 20001st entry throws.
    auto count = [&] {
        if (++entries > kMaxChannelListEntries)
            throw ChannelListError("the channel list has more than " +
                                   std::to_string(kMaxChannelListEntries) + " entries");
    };
    at = rootEnd + 1;
    while (true) {
        const std::size_t open = body.find(openDirectory, at);
        if (open == std::string_view::npos)
            break;
        // Nested directories close with "</service>", so the first closing list tag after a
        // bouquet's opening is that bouquet's own.
        const std::size_t close = body.find(closeDirectory, open);
        if (close == std::string_view::npos)
            throw ChannelListError("a bouquet of the channel list is not closed");
        count();
        const std::optional<Entry> head = readHead(body, open + openDirectory.size(), close);
        at = close + closeDirectory.size();
        if (!head)
            throw ChannelListError("a bouquet of the channel list has no reference");
        Bouquet bouquet{head->reference, head->name, {}};
        // Its entries: services, and directories nested in it (opened with the
        // list's tag and closed as a service), which are no channels.
        // Searched within the bouquet only, so that a long list is read in one pass.
        const std::string_view within = body.substr(0, close);
        // nested is searched again only once it falls behind from. With 500 services and no nested
        // directory it stays npos after the first search, so the bouquet is read in one pass.
        std::size_t nested = within.find(openDirectory, head->end);
        for (std::size_t from = head->end;;) {
            const std::size_t service = within.find(kService, from);
            if (nested < from)
                nested = within.find(openDirectory, from);
            // npos is the largest size_t, so min picks whichever of the two was found first.
            const std::size_t next = std::min(service, nested);
            if (next == std::string_view::npos)
                break;
            const std::size_t entryEnd = within.find(kServiceClose, next);
            if (entryEnd == std::string_view::npos)
                throw ChannelListError("an entry of the channel list is not closed");
            count();
            const std::optional<Entry> entry = readHead(within, next, entryEnd);
            from = entryEnd + kServiceClose.size();
            // Nested directories and entries without a reference are counted, then skipped.
            if (next == nested || !entry)
                continue;
            const std::optional<ServiceReference> reference = parseServiceReference(entry->reference);
            if (reference && !reference->isDirectory() && !reference->isMarker())
                bouquet.channels.push_back(Channel{entry->reference, entry->name});
        }
        bouquets.push_back(std::move(bouquet));
    }
    return bouquets;
}

} // namespace velmora
