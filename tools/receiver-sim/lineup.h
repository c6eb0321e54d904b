#pragma once

// The receiver's services and bouquets.

#include <string>
#include <vector>

namespace velmora::sim {

struct Service {
    std::string name; // UTF-8, as the receiver sends it
    std::string reference;
    bool radio = false;
    int pmtPid = 0;
    int videoPid = 0; // 0 for radio
    int audioPid = 0;
    int pcrPid = 0;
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
// beside "News Channel", a long name and a radio service.
const Lineup& defaultLineup();

// The stream path of a service: "0,<pmt>,<video>,<audio>[,<pcr>]", each PID as
// four lower-case hex digits; the PCR PID only when it differs from the others.
std::string streamPath(const Service& service);

} // namespace velmora::sim
