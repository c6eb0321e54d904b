// libFuzzer target: the receiver's channel lists, its answers after a zap and the
// guide of one channel. Mode byte 0: any bytes as a channel list; 1: as a guide page;
// 2: as the answers of currentService and video.m3u. Mode byte 3: the bytes are a
// channel name, a bouquet name, a title and details (separated by NUL bytes) that the
// simulator writes into its pages as a receiver does; what it wrote must read back.

#include "channel_pages.h"
#include "fuzz_support.h"
#include "receiver/channel_list.h"
#include "receiver/current_service.h"
#include "receiver/service_guide.h"
#include "receiver/service_reference.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace velmora;

using fuzz::clean;
using fuzz::fail;
using fuzz::validUtf8;

namespace {

void checkChannels(const std::vector<Bouquet>& bouquets) {
    for (const Bouquet& bouquet : bouquets) {
        if (!clean(bouquet.name, false))
            fail();
        for (const Channel& channel : bouquet.channels) {
            const std::optional<ServiceReference> reference = parseServiceReference(channel.reference);
            if (!reference || reference->isDirectory() || reference->isMarker() ||
                !clean(channel.name, false))
                fail();
        }
    }
}

std::vector<Bouquet> readChannelList(std::string_view bytes) {
    try {
        std::vector<Bouquet> bouquets = parseChannelList(bytes);
        checkChannels(bouquets);
        return bouquets;
    } catch (const ChannelListError&) {
        return {};
    }
}

void readGuide(std::string_view bytes) {
    try {
        const ServiceGuide guide = parseServiceGuide(bytes);
        if (guide.events.size() > kMaxServiceGuideEvents || !clean(guide.name, false))
            fail();
        for (const GuideEntry& e : guide.events)
            if (e.start < 0 || e.durationSeconds < 0 || !clean(e.title, false) || !clean(e.details, true))
                fail();
    } catch (const ServiceGuideError&) {
    }
}

void readZapAnswers(std::string_view bytes) {
    try {
        const std::optional<std::string> current = parseCurrentService(bytes);
        if (current && !parseServiceReference(*current))
            fail();
    } catch (const CurrentServiceError&) {
    }
    // What is known for a TV channel is known for a radio channel too.
    if (streamPidsKnown(bytes, false) && !streamPidsKnown(bytes, true))
        fail();
}

void roundTrip(std::string_view bytes) {
    std::string parts[4];
    std::size_t n = 0;
    for (char c : bytes) {
        if (c == '\0' && n < 3)
            ++n;
        else
            parts[n] += c;
    }
    sim::Lineup lineup;
    sim::Service service;
    service.name = parts[0];
    service.reference = "1:0:1:1:1:1:c00000:0:0:0:";
    service.provider = "Fuzz";
    service.guide = {sim::Programme{parts[2], parts[3], 60}};
    lineup.services = {service};
    lineup.bouquets = {
        sim::Bouquet{parts[1], "4097:7:0:1:0:0:0:0:0:0:/var/tuxbox/config/enigma/userbouquet.1.tv", {0}}};
    // The receiver escapes no '<': a text holding one may break its page, which need
    // only not crash the reader.
    const bool carriable = (parts[0] + parts[1] + parts[2] + parts[3]).find('<') == std::string::npos;
    const std::string list = sim::servicesPage(lineup, 0, 4);
    const std::string guidePage = sim::serviceEpgPage(&lineup.services[0], 1271874300, -1);
    if (!carriable) {
        readChannelList(list);
        readGuide(guidePage);
        return;
    }
    std::vector<Bouquet> bouquets;
    ServiceGuide guide;
    try {
        bouquets = parseChannelList(list);
        guide = parseServiceGuide(guidePage);
    } catch (const Failure&) {
        fail(); // the simulator's own pages are always readable
    }
    checkChannels(bouquets);
    if (bouquets.size() != 1 || bouquets[0].channels.size() != 1 || guide.events.empty() || !guide.known)
        fail();
    // Clean text without double quotes (sent as apostrophes) reads back unchanged.
    auto same = [](const std::string& read, const std::string& written, bool lines) {
        return !clean(written, lines) || written.find('"') != std::string::npos || read == written;
    };
    if (!same(bouquets[0].channels[0].name, parts[0], false) || !same(bouquets[0].name, parts[1], false) ||
        !same(guide.events[0].title, parts[2], false) || !same(guide.events[0].details, parts[3], true))
        fail();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
    case 0:
        readChannelList(bytes);
        break;
    case 1:
        readGuide(bytes);
        break;
    case 2:
        readZapAnswers(bytes);
        break;
    default:
        roundTrip(bytes);
    }
    return 0;
}
