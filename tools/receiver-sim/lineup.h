#pragma once

// The receiver's services and bouquets.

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
    std::string name; // UTF-8, as the receiver sends it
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
};

struct Bouquet {
    std::string name;
    std::string reference;
    std::vector<int> services; // indexes into Lineup::services
};

struct Lineup {
    std::vector<Service> services;
    std::vector<Bouquet> bouquets;

    // Index of the service with that reference, or -1.
    int find(const std::string& reference) const;
};

// Bouquets that exercise the player: a name with non-ASCII letters, "News"
// beside "News Channel", a long name and a radio service. Guide titles
// exercise it too: '&', '<' and '>', double quotes, UTF-8, a long title, and
// one service ("Sport 1") without guide data.
const Lineup& defaultLineup();

// The stream path of a service: "0,<pmt>,<video>,<audio>[,<pcr>]", each PID as
// four lower-case hex digits; the PCR PID only when it differs from the others.
std::string streamPath(const Service& service);

} // namespace velmora::sim
