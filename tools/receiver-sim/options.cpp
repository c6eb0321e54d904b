/*
 * Turns command-line arguments and name=value settings into Options and Behaviour. parseArguments
 * walks the arguments once. It splits a value off with "--name=value" or takes the next argument
 * as the value, and hands most receiver settings to applySetting. The control path calls
 * applySetting too, so both accept the same texts and give the same messages. Numbers go through
 * parseInt and switches through parseFlag. The first error ends parsing and comes back as text,
 * never as an exception. usage returns the help text with the program name filled in.
 */
#include "options.h"

#include <charconv>
#include <filesystem>
#include <sstream>
#include <system_error>

namespace velmora::sim {

namespace {

// The zap page's player commands go to this port on the local machine.
constexpr int kPlayerControlPort = 8080;

// Accepts only a whole decimal text, with no spaces or '+' sign, within low..high inclusive. On
// any failure `value` keeps its old contents. For example, "12x" stops at 'x', so `end` falls
// short and it fails; "-5" with low 0 parses but fails the range; a number too big for int sets
// ec.
bool parseInt(const std::string& text, int& value, int low, int high) {
    int v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc{} || end != text.data() + text.size() || v < low || v > high)
        return false;
    value = v;
    return true;
}

// Case-sensitive: "On" or "TRUE" are refused and leave `value` unchanged.
bool parseFlag(const std::string& text, bool& value) {
    if (text == "1" || text == "on" || text == "true" || text == "yes") {
        value = true;
        return true;
    }
    if (text == "0" || text == "off" || text == "false" || text == "no") {
        value = false;
        return true;
    }
    return false;
}

} // namespace

// Splits at the first ':': before it the kind, after it the file name. So "truncate:setup.exe"
// gives Truncate and "setup.exe", while "stall" and "stall:" both leave the file empty, meaning
// every executable. A later colon stays part of the file name. fault.file is written before the
// kind is checked, so it is set even when the kind is then refused.
bool parseUpdateFault(const std::string& text, UpdateFault& fault) {
    std::string kind = text.substr(0, text.find(':'));
    // text is longer than kind only when a colon was found, because kind is everything before it.
    fault.file = text.size() > kind.size() ? text.substr(kind.size() + 1) : std::string{};
    if (kind == "stall")
        fault.kind = UpdateFaultKind::Stall;
    else if (kind == "truncate")
        fault.kind = UpdateFaultKind::Truncate;
    else if (kind == "badsig")
        fault.kind = UpdateFaultKind::BadSignature;
    else if (kind == "missing")
        fault.kind = UpdateFaultKind::Missing;
    else
        return false;
    return true;
}

// Changes `b` in place and returns the first error as text. The list settings clear their old
// contents first and then fill in item by item. So a list that fails partway (trailing_newline,
// update_fault) keeps the items read before the bad one.
std::string applySetting(Behaviour& b, const std::string& name, const std::string& value) {
    if (name == "web_lock") {
        if (!parseFlag(value, b.webLock))
            return "web_lock takes 1 or 0";
    } else if (name == "password") {
        b.password = value;
    } else if (name == "version_text") {
        b.versionText = value;
    } else if (name == "old_image") {
        // old_image has no field of its own: it writes the word itself into versionText, so
        // /version then answers "enigma" or "unknown".
        if (value == "enigma" || value == "unknown")
            b.versionText = value;
        else
            return "old_image takes enigma or unknown";
    } else if (name == "slow_ms") {
        // slow_ms, pmt_delay_ms and recording_ms share the range 0 to 600000 ms; a negative or
        // larger value is refused and the old value stays.
        if (!parseInt(value, b.slowMs, 0, 600000))
            return "slow_ms takes milliseconds";
    } else if (name == "close_early") {
        if (value == "0" || value == "off")
            b.closeEarly = CloseEarly::Off;
        else if (value == "1" || value == "request")
            b.closeEarly = CloseEarly::BeforeAnswer;
        else if (value == "body")
            b.closeEarly = CloseEarly::MidBody;
        else
            return "close_early takes request, body or off";
    } else if (name == "pmt_delay_ms") {
        if (!parseInt(value, b.pmtDelayMs, 0, 600000))
            return "pmt_delay_ms takes milliseconds";
    } else if (name == "recording_ms") {
        if (!parseInt(value, b.recordingHoldMs, 0, 600000))
            return "recording_ms takes milliseconds";
    } else if (name == "locked") {
        // The new list replaces the old one, and an empty value clears it. Empty items from
        // doubled or trailing commas are skipped. References are stored exactly as given and later
        // compared as whole strings.
        b.lockedServices.clear();
        std::stringstream list(value);
        for (std::string reference; std::getline(list, reference, ',');)
            if (!reference.empty())
                b.lockedServices.insert(reference);
    } else if (name == "channel_pages") {
        if (!parseFlag(value, b.channelPages))
            return "channel_pages takes 1 or 0";
    } else if (name == "epg_entries") {
        if (!parseFlag(value, b.epgEntries))
            return "epg_entries takes 1 or 0";
    } else if (name == "disk") {
        if (!parseFlag(value, b.disk))
            return "disk takes 1 or 0";
    } else if (name == "slice_vanishes") {
        if (!parseFlag(value, b.sliceVanishes))
            return "slice_vanishes takes 1 or 0";
    } else if (name == "early_2006") {
        if (!parseFlag(value, b.early2006))
            return "early_2006 takes 1 or 0";
    } else if (name == "trailing_newline") {
        b.trailingNewline.clear();
        // "1" is shorthand for getcurrent alone and "0" for none. Any other value is read as the
        // page list itself, so an empty value also leaves the set empty.
        std::stringstream list(value == "1"   ? std::string("getcurrent")
                               : value == "0" ? std::string()
                                              : value);
        for (std::string page; std::getline(list, page, ',');) {
            // Only the three page names pass. "version,m3u" inserts both, while "version,foo"
            // leaves version inserted and returns the error.
            if (page != "getcurrent" && page != "version" && page != "m3u")
                return "trailing_newline takes getcurrent, version and m3u, separated by commas";
            b.trailingNewline.insert(page);
        }
    } else if (name == "update_version") {
        b.updateVersion = value;
    } else if (name == "update_fault") {
        b.updateFaults.clear();
        std::stringstream list(value);
        // Each item must parse: an empty item, as in "stall,", has the empty kind and fails. An
        // empty value clears the list, because the loop never runs.
        for (std::string item; std::getline(list, item, ',');) {
            UpdateFault fault;
            if (!parseUpdateFault(item, fault))
                return "update_fault takes stall, truncate, badsig or missing, each optionally :FILE";
            b.updateFaults.push_back(fault);
        }
    } else if (name == "now_next") {
        if (!parseFlag(value, b.nowNext))
            return "now_next takes 1 or 0";
    } else if (name == "guide_time") {
        // 0 passes the check and later means the real clock, since the simulator uses guideTime
        // only when it is above 0. Signs, spaces and trailing text are refused as in parseInt.
        std::int64_t seconds = 0;
        auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
        if (ec != std::errc{} || end != value.data() + value.size() || seconds < 0 || seconds > 253402300799)
            return "guide_time takes seconds since 1970 (0: the real clock)";
        b.guideTime = seconds;
    } else if (name == "guide_start") {
        // Same check as guide_time. The value is handed to the guide pages as the moment their
        // rounds begin.
        std::int64_t seconds = 0;
        auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
        if (ec != std::errc{} || end != value.data() + value.size() || seconds < 0 || seconds > 253402300799)
            return "guide_start takes seconds since 1970";
        b.guideStart = seconds;
    } else {
        // An unknown name leaves the behaviour untouched.
        return "unknown setting " + name;
    }
    return {};
}

// A later argument overrides an earlier one for the same option, except --update-fault, which
// appends. --help only sets a flag and parsing goes on, so a later error is still reported. On the
// first error the partly filled options come back along with the message.
ParsedArguments parseArguments(const std::vector<std::string>& arguments) {
    ParsedArguments parsed;
    Options& o = parsed.options;
    // Returns a copy of `parsed` with the message set, so each `return fail(...)` ends the whole
    // parse at once.
    auto fail = [&](std::string message) {
        parsed.error = std::move(message);
        return parsed;
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string arg = arguments[i];
        std::string value;
        bool hasValue = false;
        // Only arguments starting with "--" are split, at the first '=': "--password=a=b" gives
        // the value "a=b". "-h=x" is not split and ends as an unknown argument.
        if (std::size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasValue = true;
        }
        // Uses the inline value when there is one. Otherwise it consumes the next argument
        // whatever it looks like, so "--password --no-disk" takes "--no-disk" as the password.
        // With no argument left it returns false and consumes nothing.
        auto need = [&]() -> bool {
            if (hasValue)
                return true;
            if (i + 1 >= arguments.size())
                return false;
            value = arguments[++i];
            return true;
        };
        // Writes the port straight into `target`. 0 passes and means any free port. The
        // player-control port is refused although it lies in range.
        auto port = [&](int& target) -> std::string {
            if (!need() || !parseInt(value, target, 0, 65535))
                return arg + " takes a port number (0: any free port)";
            if (target == kPlayerControlPort)
                return arg + " cannot be " + std::to_string(kPlayerControlPort) +
                       ": the zap page sends its player commands to 127.0.0.1:" +
                       std::to_string(kPlayerControlPort) +
                       " (the player's web control); pick another port or 0";
            return {};
        };
        std::string error;
        if (arg == "--help" || arg == "-h") {
            parsed.help = true;
        } else if (arg == "--receiver-port") {
            error = port(o.receiverPort);
        } else if (arg == "--stream-port") {
            error = port(o.streamPort);
        } else if (arg == "--update-port") {
            error = port(o.updatePort);
        } else if (arg == "--movie-port") {
            error = port(o.moviePort);
        } else if (arg == "--no-disk") {
            // Switch options ignore an inline value: "--no-disk=0" still turns the disk off.
            o.behaviour.disk = false;
        } else if (arg == "--slice-vanishes") {
            o.behaviour.sliceVanishes = true;
        } else if (arg == "--early-2006") {
            o.behaviour.early2006 = true;
        } else if (arg == "--big-recording") {
            // At most 1<<20 MiB, and the product is taken in 64 bits so it cannot overflow int.
            // For example, 3 gives 3 * 1048576 = 3145728 bytes, and the largest value gives 2^40
            // bytes.
            int megabytes = 0;
            if (!need() || !parseInt(value, megabytes, 1, 1 << 20))
                return fail("--big-recording takes a size in MiB");
            o.bigRecordingSize = static_cast<std::uint64_t>(megabytes) * 1048576;
        } else if (arg == "--password") {
            if (!need())
                return fail("--password takes a text");
            o.behaviour.password = value;
        } else if (arg == "--no-web-lock") {
            o.behaviour.webLock = false;
        } else if (arg == "--old-image") {
            // Missing values get their own message here; the value itself is checked by
            // applySetting, so the text matches what the control path reports.
            if (!need())
                return fail("--old-image takes enigma or unknown");
            error = applySetting(o.behaviour, "old_image", value);
        } else if (arg == "--version-text") {
            if (!need())
                return fail("--version-text takes a text");
            o.behaviour.versionText = value;
        } else if (arg == "--slow-ms") {
            if (!need())
                return fail("--slow-ms takes milliseconds");
            error = applySetting(o.behaviour, "slow_ms", value);
        } else if (arg == "--close-early") {
            // The value comes only from "=WHEN": a bare --close-early means request and never
            // consumes the next argument. So "--close-early body" makes "body" an unknown
            // argument.
            error = applySetting(o.behaviour, "close_early", hasValue ? value : "request");
        } else if (arg == "--trailing-newline") {
            // Likewise a bare --trailing-newline means getcurrent alone, and the next argument is
            // left for the loop.
            error = applySetting(o.behaviour, "trailing_newline", hasValue ? value : "getcurrent");
        } else if (arg == "--no-now-next") {
            o.behaviour.nowNext = false;
        } else if (arg == "--guide-time") {
            if (!need())
                return fail("--guide-time takes seconds since 1970");
            error = applySetting(o.behaviour, "guide_time", value);
        } else if (arg == "--guide-start") {
            if (!need())
                return fail("--guide-start takes seconds since 1970");
            error = applySetting(o.behaviour, "guide_start", value);
        } else if (arg == "--pmt-delay-ms") {
            if (!need())
                return fail("--pmt-delay-ms takes milliseconds");
            error = applySetting(o.behaviour, "pmt_delay_ms", value);
        } else if (arg == "--recording-ms") {
            if (!need())
                return fail("--recording-ms takes milliseconds");
            error = applySetting(o.behaviour, "recording_ms", value);
        } else if (arg == "--locked") {
            if (!need())
                return fail("--locked takes service references separated by commas");
            error = applySetting(o.behaviour, "locked", value);
        } else if (arg == "--no-channel-pages") {
            o.behaviour.channelPages = false;
        } else if (arg == "--no-epg-entries") {
            o.behaviour.epgEntries = false;
        } else if (arg == "--no-service") {
            o.noService = true;
        } else if (arg == "--update-dir") {
            if (!need())
                return fail("--update-dir takes a folder");
            // The error_code overloads keep filesystem errors from throwing. A path that exists
            // but is not a folder gets a different message from one that does not exist.
            std::error_code failure;
            if (!std::filesystem::is_directory(value, failure))
                return fail(
                    "--update-dir " + value +
                    (std::filesystem::exists(value, failure) ? ": not a folder" : ": no such folder"));
            o.updateDir = value;
        } else if (arg == "--update-version") {
            if (!need())
                return fail("--update-version takes a text");
            o.behaviour.updateVersion = value;
        } else if (arg == "--update-fault") {
            // Each --update-fault appends one fault, while the update_fault setting replaces the
            // whole list.
            UpdateFault fault;
            if (!need() || !parseUpdateFault(value, fault))
                return fail("--update-fault takes stall, truncate, badsig or missing, optionally :FILE");
            o.behaviour.updateFaults.push_back(fault);
        } else if (arg == "--key-file") {
            if (!need())
                return fail("--key-file takes a file name");
            o.keyFile = value;
        } else if (arg == "--stream-file") {
            if (!need())
                return fail("--stream-file takes a file name");
            o.streamFile = value;
        } else if (arg == "--stream-rate") {
            // Parsed as int and stored in the double. Without this option streamRate stays
            // negative, which means the file's own rate.
            int rate = 0;
            if (!need() || !parseInt(value, rate, 0, 1 << 30))
                return fail("--stream-rate takes bytes per second (0: as fast as the client reads)");
            o.streamRate = rate;
        } else {
            // Quotes the argument as given, including any "=value" part.
            return fail("unknown argument: " + arguments[i]);
        }
        if (!error.empty())
            return fail(error);
    }
    return parsed;
}

// The help text is a raw string literal and goes out as written; only the program name is put in
// front.
std::string usage(const std::string& program) {
    return "Usage: " + program + R"( [options]

Simulates an Enigma-1 satellite receiver (its web interface and its stream
server) and the Velmora Player update server, all on 127.0.0.1.

When the servers listen, one JSON line goes to standard output:
  {"receiver":P,"stream":P,"movie":P,"update":P,"update_key":"<Base64>","control":"<token>"}
update_key is the Ed25519 public key the update files are signed with (the
"Update Key" setting); control is the secret of the control path below. Every
request is logged on standard error. SIGTERM or SIGINT ends the simulator.

Open http://root:<password>@127.0.0.1:<receiver>/body?mode=zap&zapmode=0&zapsubmode=4
in a browser to see the channel page and zap.
Channel lists: /xml/services?mode=0&submode=4 (TV bouquets), mode=1&submode=5
(radio bouquets); /cgi-bin/zapTo?path=REF; /cgi-bin/currentService; the guide of
one channel: /xml/serviceepg?ref=REF[&entries=N].
Recordings: /xml/services?mode=3&submode=4 (mode=3&submode=1 answers an empty
list, as on builds since August 2005), /movie.m3u?ref=REF, the download
/rootX/hdd/movie/<file> (credentials always), /cgi-bin/deleteMovie?ref=REF.
Timers: /xml/timers, /addTimerEvent?..., /deleteTimerEvent?..., /cleanupTimerList.

Ports (0, the default, picks a free port; 8080 is refused: the zap page sends its
player commands there):
  --receiver-port N      the receiver's web interface
  --stream-port N        the receiver's stream server (what /video.m3u names)
  --update-port N        the update server
  --movie-port N         the recordings' stream server (port 31342 on a receiver):
                         what /movie.m3u names; no login

Receiver:
  --password TEXT        root password (default "dreambox")
  --no-web-lock          answer pages without credentials
  --version-text TEXT    answer of /version (default "release 1.0.9, 15.01.2006")
  --old-image KIND       /version as old images answer it: enigma or unknown
  --slow-ms N            wait N ms before every answer of the web interface
  --close-early[=WHEN]   close the connection early: request (default: after the
                         request, answering nothing) or body (halfway through the body)
  --trailing-newline[=PAGES]
                         end answers with a line feed; PAGES: getcurrent (default),
                         version, m3u, separated by commas
  --no-service           start with no service running (/channels/getcurrent: -1)
  --no-now-next          answer /xml/currentservicedata with 404, as older images do
  --guide-time N         the guide's clock stands at N seconds since 1970 (UTC)
  --guide-start N        the guide's rounds begin at N seconds since 1970 (default:
                         midnight UTC), e.g. a minute from now
                         instead of running with the real one
  --pmt-delay-ms N       after a zap, /video.m3u shows ffffffff for the PMT for N ms
                         (and for the video in the first half) with the previous
                         channel's audio PIDs, as while the receiver reads the new PMT
  --recording-ms N       the receiver records: a zap's 204 comes N ms late (when the
                         question on the TV has been answered), and the zap then
  --locked REFS          refuse zaps to these service references (comma-separated):
                         204 all the same, the running stream cut, no zap
  --no-channel-pages     answer /xml/services and /xml/serviceepg with 404, as images
                         from before mid-2005 do
  --no-epg-entries       /xml/serviceepg ignores entries=N, as January 2006 builds do
  --no-disk              a receiver without a disk: no recordings; downloads 404
  --slice-vanishes       a recording's last slice vanishes while it is read: the
                         download (full length announced) and the movie stream end
                         where it begins (halfway through a recording of one slice)
  --early-2006           a January 2006 build: /xml/timers leaves '&' raw and
                         /movie.m3u sends spaces raw instead of %20
  --big-recording MIB    one more recording of MIB MiB (in slices of 1 GiB), made
                         as it is read, for copy benchmarks
  --stream-file FILE     loop this transport stream instead of the built-in one
  --stream-rate N        stream N bytes per second (0: as fast as the client reads;
                         default: the file's own rate)

Update server (files under /_Brivolt/DMB/VelmoraUltraLight/):
  --update-dir DIR       serve version.vrs, features.fts, the program and the two
                         installers from DIR, an existing folder (default: built-in
                         small files)
  --update-version TEXT  built-in version.vrs (default "v3.0 Build 21042010")
  --key-file FILE        sign with this key (Base64 of the 32-byte seed or the
                         64-byte secret key); created with a new key when missing
  --update-fault KIND[:FILE]
                         stall (half the body, then silence), truncate (full length
                         announced, half sent, then close), badsig (a wrong .sig),
                         missing (404); FILE: a file name on the server, default
                         every executable; may be given more than once

Control path (no credentials; the token comes from the JSON line):
  GET /_sim/<token>/set?name=value&...   names: web_lock, password, version_text,
      old_image, slow_ms, close_early, trailing_newline, update_version,
      update_fault (comma-separated list, empty clears), now_next (1/0),
      guide_time (seconds since 1970; 0: the real clock), guide_start
      (seconds since 1970: where the guide's rounds begin), pmt_delay_ms,
      recording_ms, locked (references separated by commas, empty clears),
      epg_entries (1/0), channel_pages (1/0), disk (1/0), slice_vanishes (1/0),
      early_2006 (1/0), service (a service reference, or none)
  GET /_sim/<token>/state                the settings, the current service and the
                                         number of running streams as JSON
)";
}

} // namespace velmora::sim
