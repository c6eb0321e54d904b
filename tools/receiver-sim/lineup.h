#pragma once

// The receiver's services and bouquets.

#include <cstddef>
#include <string>
#include <vector>

namespace velmora::sim {

// One programme of a service's guide.
struct Programme {
    std::string title;   // UTF-8, unescaped
    std::string details; // UTF-8, unescaped; may be empty
    int minutes = 0;
};

struct Service {
    std::string name; // UTF-8, as stored on the receiver (may hold the emphasis bytes C2 86/C2 87)
    std::string reference;
    bool radio = false;
    int pmtPid = 0;
    int videoPid = 0; // 0 for radio
    int audioPid = 0;
    int pcrPid = 0;
    // The programmes, repeated one after the other since 1 January 1970
    // (UTC); their minutes add up to a divisor of a day, so each starts at
    // the same times every day. Empty: the service has no guide data.
    std::vector<Programme> guide = {};
    std::string provider = {};
};

// An entry of a bouquet that is no service of the lineup: a marker
// ("1:64:N:...", with its name), or a reference the receiver does not know
// (no name). Only the channel list page (/xml/services) shows them.
struct BouquetExtra {
    std::size_t before = 0; // its place: before this index of Bouquet::services
    std::string reference;
    std::string name; // empty: the receiver knows no name for it
};

struct Bouquet {
    std::string name;
    std::string reference;     // "4097:7:0:<id>:0:0:0:0:0:0:/var/tuxbox/config/enigma/userbouquet.<id>.tv"
    std::vector<int> services; // indexes into Lineup::services
    bool radio = false;        // a radio bouquet (.radio), listed with the radio bouquets
    std::vector<BouquetExtra> extras = {};
};

struct Lineup {
    std::vector<Service> services;
    std::vector<Bouquet> bouquets;

    // Index of the service with that reference, or -1.
    int find(const std::string& reference) const;
};

// Bouquets that exercise the player: a name with non-ASCII letters, "News"
// beside "News Channel", a long name and a radio service; names with '&' and
// with the emphasis bytes, markers, an entry the receiver cannot name and an
// empty bouquet. Guide titles
// exercise it too: '&', '<' and '>', double quotes, UTF-8, a long title, and
// one service ("Sport 1") without guide data.
const Lineup& defaultLineup();

// The stream path of a service: "0,<pmt>,<video>,<audio>[,<pcr>]", each PID as
// four lower-case hex digits; the PCR PID only when it differs from the others.
std::string streamPath(const Service& service);

} // namespace velmora::sim
