/*
 * Builds the one fixed lineup the simulator serves and answers lookups on it. makeLineup fills in
 * the services, their guides, providers and bouquets. defaultLineup builds that lineup once and
 * hands out the same const object on every call. find looks a service up by its reference string,
 * and streamPath turns a service's PIDs into a comma-separated path. Services are referred to by
 * position everywhere: guides, the providers array and every bouquet's index list rely on the
 * order they are added in, so inserting a service in the middle shifts every index after it.
 */
#include "lineup.h"

#include <cstdio>

namespace velmora::sim {

namespace {

// Formats an Enigma service reference with the numbers in lower-case hex without leading zeros.
// For example, type 1, sid 0x6dca, tsid 0x44d, onid 1 and namespace "c00000" give
// "1:0:1:6dca:44d:1:c00000:0:0:0:". Anything longer than the 96-byte buffer would be cut by
// snprintf.
std::string reference(int serviceType, int sid, int tsid, int onid, const char* ns) {
    char text[96];
    std::snprintf(text, sizeof text, "1:0:%x:%x:%x:%x:%s:0:0:0:", serviceType, sid, tsid, onid, ns);
    return text;
}

// A TV service whose PCR PID is its video PID, so streamPath adds no separate PCR entry for it.
Service tv(const char* name, int sid, int tsid, int onid, const char* ns, int pmt, int video, int audio) {
    return Service{name, reference(1, sid, tsid, onid, ns), false, pmt, video, audio, video};
}

Lineup makeLineup() {
    Lineup l;
    using G = std::vector<Programme>;
    // Indexes 0 to 7 follow this order. The radio service at 7 has video PID 0 and a PCR PID
    // (0x1ff) that differs from its other PIDs, so its stream path is "0,006b,0064,01ff".
    l.services = {
        tv("Das Erste", 0x6dca, 0x44d, 1, "c00000", 0x64, 0xa2, 0x58),
        tv("ZDF", 0x6d66, 0x437, 1, "c00000", 0x65, 0x6e, 0x78),
        tv("T\xc3\xa9l\xc3\xa9 Fran\xc3\xa7"
           "aise \xc3\x9c"
           "bersee",
           0x2261, 0x3f2, 1, "c00000", 0x66, 0xa4, 0x5a),
        tv("News", 0x1c2f, 0x7e5, 1, "c00000", 0x67, 0xa6, 0x5c),
        tv("News Channel", 0x1c30, 0x7e5, 1, "c00000", 0x68, 0xa8, 0x5e),
        tv("World Documentaries and Natural History Channel International HD Extra", 0x2ef4, 0x421, 1,
           "c00000", 0x69, 0xaa, 0x60),
        tv("Sport 1", 0x3a9c, 0x3fb, 1, "c00000", 0x6a, 0xac, 0x62),
        Service{"Radio Velmora FM", reference(2, 0x6dd1, 0x44d, 1, "c00000"), true, 0x6b, 0, 0x64, 0x1ff},
    };
    // Each guide's minutes must sum to a divisor of a day. This one is 15+90+30+45 = 180 minutes,
    // which repeats eight times a day.
    l.services[0].guide = G{
        {"Tagesschau", "Nachrichten aus dem In- und Ausland.", 15},
        {"Tatort", "Kriminalfilm. Die Kommissare ermitteln im Fall \"Schattenland\".\nMit Ulrike Folkerts.",
         90},
        {"Tagesthemen", "Mit Wetter und Sport.", 30},
        {"Sportschau", "", 45},
    };
    l.services[1].guide = G{
        {"heute", "", 15},
        {"Der Bergdoktor", "Arztserie: Martin Gruber & seine Patienten.", 45},
        {"Markus Lanz",
         "Gespr\xc3\xa4"
         "che \xc3\xbc"
         "ber Politik & Gesellschaft.",
         60},
        {"heute journal", "", 30},
        {"Tom & Jerry", "Zeichentrick.", 30},
    };
    l.services[2].guide = G{
        {"Journal t\xc3\xa9l\xc3\xa9vis\xc3\xa9", "", 30},
        {"Des chiffres & des lettres", "Jeu.", 45},
        {"M\xc3\xa9t\xc3\xa9o", "", 15},
        {"Cin\xc3\xa9ma : \xc2\xab Les Mis\xc3\xa9rables \xc2\xbb",
         "Drame, 1958. \xe2\x80\x9e\xc3\x9c"
         "bersee\xe2\x80\x9c-Fassung.",
         90},
    };
    l.services[3].guide = G{
        {"Headlines <live>", "The stories of the hour.", 30},
        {"Markets > Close", "Shares, bonds & currencies.", 30},
    };
    l.services[4].guide = G{
        {"Q&A: \"Ask the Editor\"", "Viewers' questions, answered live.", 60},
        {"World Report", "", 60},
    };
    l.services[5].guide = G{
        {"Secrets of the Deep Ocean: Creatures of the Abyss and the Scientists Who Follow Them Down",
         "Part 1 of 6. Submersibles reach the ocean floor.", 60},
        {"Mountains", "", 60},
    };
    // Index 6 ("Sport 1") gets no guide, so eventAt returns no event for it. The radio service's
    // guide here runs 240 minutes.
    l.services[7].guide = G{
        {"Nachtexpress", "Musik & Nachrichten.", 120},
        {"Jazz & Blues", "", 120},
    };
    // Services of the channel list's own cases (not on the zap page's first bouquets).
    l.services.push_back(tv("Film & Kino", 0x1234, 0x3f2, 1, "c00000", 0x6c, 0xae, 0x66));
    // Index 9. Its name holds the emphasis bytes, and it is given no guide.
    l.services.push_back(tv("\xc2\x86Kino\xc2\x87 Klassik", 0x2ef5, 0x441, 1, "c00000", 0x6d, 0xb0, 0x68));
    l.services[8].guide = G{{"Filmtipp: \"Kino & Co\"", "Neu im Kino.", 60}};
    // One provider per service, taken by index. The array must keep exactly one entry per service,
    // because the loop below indexes it by service position.
    const char* providers[] = {"ARD",         "ZDFvision",  "Velmora Sat", "Velmora Sat", "Velmora Sat",
                               "Velmora Sat", "Sport & Co", "ARD",         "Beispiel",    "Beispiel"};
    for (std::size_t i = 0; i < l.services.size(); ++i)
        l.services[i].provider = providers[i];
    // A user bouquet as the receiver names it: its id in hex, and its file.
    auto bouquet = [](const char* name, int id, bool radio, std::vector<int> services) {
        char text[128];
        std::snprintf(text, sizeof text,
                      "4097:7:0:%x:0:0:0:0:0:0:/var/tuxbox/config/enigma/userbouquet.%x.%s", id, id,
                      radio ? "radio" : "tv");
        return Bouquet{name, text, std::move(services), radio};
    };
    // Each list holds indexes into services and need not follow lineup order ("News" is 3, 4, 0).
    // "Leer" is deliberately empty.
    l.bouquets = {
        bouquet("Favourites (TV)", 0x33fc5, false, {0, 1, 2, 3, 4, 5, 6}),
        bouquet("News", 0x33fc6, false, {3, 4, 0}),
        bouquet("Documentaries", 0x33fc7, false, {5, 2}),
        bouquet("Radio", 0x33fc8, true, {7}),
        bouquet("Filme & Serien", 0x33fc9, false, {8, 9, 1}),
        bouquet("Leer", 0x1e7b2, false, {}),
    };
    // The marker goes before position 3 of the Favourites list, which is service 3 ("News").
    l.bouquets[0].extras = {{3, "1:64:1:0:0:0:0:0:0:0:", "--- Nachrichten ---"}};
    // The first marker goes before position 0. The entry with sid 7a12 matches no service's
    // reference, so it has no name, and sits before position 2 (service 1). The last marker's
    // position 3 equals the list's size, so it goes at the end.
    l.bouquets[4].extras = {{0, "1:64:2:0:0:0:0:0:0:0:", "--- Spielfilm ---"},
                            {2, "1:0:1:7a12:3f2:1:c00000:0:0:0:", ""},
                            {3, "1:64:3:0:0:0:0:0:0:0:", "--- Serien & Shows ---"}};
    return l;
}

} // namespace

// Linear search by exact string match. It returns the first matching index, or -1 when nothing
// matches.
int Lineup::find(const std::string& reference) const {
    for (std::size_t i = 0; i < services.size(); ++i)
        if (services[i].reference == reference)
            return static_cast<int>(i);
    return -1;
}

const Lineup& defaultLineup() {
    // A function-local static, built on the first call (initialization is thread-safe since C++11)
    // and shared afterwards.
    static const Lineup lineup = makeLineup();
    return lineup;
}

// Starts with "0" and appends each PID as a comma plus four hex digits. Das Erste (pmt 0x64, video
// 0xa2, audio 0x58, PCR equal to video) gives "0,0064,00a2,0058".
std::string streamPath(const Service& service) {
    char pid[8];
    std::string path = "0";
    auto add = [&](int value) {
        std::snprintf(pid, sizeof pid, ",%04x", value);
        path += pid;
    };
    add(service.pmtPid);
    // Radio services have video PID 0 and so get no video entry.
    if (service.videoPid)
        add(service.videoPid);
    add(service.audioPid);
    // The PCR goes in only as a fourth, distinct PID.
    if (service.pcrPid != service.pmtPid && service.pcrPid != service.videoPid &&
        service.pcrPid != service.audioPid)
        add(service.pcrPid);
    return path;
}

} // namespace velmora::sim
