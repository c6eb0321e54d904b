#pragma once

// Command line and run-time settings of the simulator.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace velmora::sim {

enum class CloseEarly { Off, BeforeAnswer, MidBody };

enum class UpdateFaultKind { Stall, Truncate, BadSignature, Missing };

struct UpdateFault {
    UpdateFaultKind kind;
    std::string file; // the file's name on the server (decoded); empty: every executable
};

// What a request can change while the simulator runs.
struct Behaviour {
    bool webLock = true;
    std::string password = "dreambox";
    std::string versionText = "release 1.0.9, 15.01.2006";
    int slowMs = 0;
    CloseEarly closeEarly = CloseEarly::Off;
    std::set<std::string> trailingNewline; // "getcurrent", "version", "m3u"
    std::string updateVersion = "v3.0 Build 21042010";
    std::vector<UpdateFault> updateFaults;
    bool nowNext = true;        // false: /xml/currentservicedata answers 404, as older images do
    std::int64_t guideTime = 0; // the guide's clock, seconds since 1970 (UTC); 0: the real clock
    // Where the guide's rounds begin, seconds since 1970 (0: midnight UTC).
    std::int64_t guideStart = 0;
    // After a zap /video.m3u shows ffffffff for the PMT (and the video, for
    // the first half of this time) and the previous channel's audio PIDs.
    int pmtDelayMs = 0;
    // A recording runs: a zap's answer waits this long (until someone has
    // answered the receiver's question on the TV), and the zap happens then.
    int recordingHoldMs = 0;
    std::set<std::string> lockedServices; // references the receiver refuses to zap to
    bool channelPages =
        true; // false: /xml/services and /xml/serviceepg answer 404, as images before mid-2005 do
    bool epgEntries = true;     // false: /xml/serviceepg ignores entries=N, as early 2006 builds do
    bool disk = true;           // false: no disk, so no recordings (and nothing to download or stream)
    bool sliceVanishes = false; // a download or movie stream ends where the recording's last slice begins
    bool early2006 = false;     // January 2006 build: /xml/timers leaves '&' raw, /movie.m3u raw spaces
};

struct Options {
    int receiverPort = 0;
    int streamPort = 0;
    int updatePort = 0;
    int moviePort = 0;                  // the recordings' stream server (31342 on a receiver)
    std::uint64_t bigRecordingSize = 0; // bytes; not 0: one more recording of that size
    std::string updateDir;              // empty: built-in files
    std::string keyFile;                // empty: a new key pair for this run
    std::string streamFile;             // empty: the built-in test picture
    double streamRate = -1;             // bytes per second; negative: the file's own rate; 0: unpaced
    bool noService = false;             // start with no service running
    Behaviour behaviour;
};

struct ParsedArguments {
    Options options;
    bool help = false;
    std::string error; // non-empty: the arguments are wrong
};

ParsedArguments parseArguments(const std::vector<std::string>& arguments);
std::string usage(const std::string& program);

// Applies one setting by name ("web_lock", "password", "version_text",
// "old_image", "slow_ms", "close_early", "trailing_newline", "update_version",
// "update_fault", "now_next", "guide_time", "pmt_delay_ms", "recording_ms",
// "locked", "epg_entries", "channel_pages", "disk", "slice_vanishes",
// "early_2006"), as the command line and the control path both do. Returns
// an error text, or empty when applied.
std::string applySetting(Behaviour& behaviour, const std::string& name, const std::string& value);

// "stall", "truncate", "badsig" or "missing", optionally ":" and a file name.
bool parseUpdateFault(const std::string& text, UpdateFault& fault);

} // namespace velmora::sim
