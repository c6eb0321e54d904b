/*
 * Simulates a receiver's web interface, its live stream server, its recordings' stream server and
 * an update server, each a TcpServer whose handler runs in Impl. Impl holds the state they share:
 * the Behaviour settings, the running service, recordings and timers, all behind one mutex. Each
 * request copies the settings once through snapshot and answers from that copy. A zap, a new
 * playlist or a movie playlist raises the atomic `generation`, and every running live stream
 * compares it with the value it started with to end itself. start must run before any server
 * answers: it makes the signing key, token, streams, first service, recordings and timers, and
 * only then listens.
 */
#include "simulator.h"

#include "channel_pages.h"
#include "embedded.h"
#include "lineup.h"
#include "net.h"
#include "now_next.h"
#include "recordings.h"
#include "timers.h"
#include "ts.h"
#include "update_files.h"
#include "zap_page.h"

#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>

namespace velmora::sim {

namespace {

// A whole HTTP answer; route and diskAnswer use status 0 to mean "send nothing and close".
struct Answer {
    int status = 200;
    std::vector<Header> headers;
    std::string body;
};

// Error pages carry no length: their end is the end of the connection.
Answer errorPage(int status) {
    std::string code = std::to_string(status);
    Answer a;
    a.status = status;
    a.headers = {{"Connection", "close"}, {"Content-Type", "text/html"}};
    a.body = "<html><head><title>Error " + code + "</title></head><body><h1>Error " + code + ": " +
             reasonPhrase(status) + "</h1></body></html>\n";
    return a;
}

Answer page(std::string contentType, std::string body) {
    Answer a;
    // Content-Type is the last header, so callers can pop_back it to send no type, as
    // currentService and the timers page do.
    a.headers = {{"Connection", "close"},
                 {"Content-Length", std::to_string(body.size())},
                 {"Content-Type", std::move(contentType)}};
    a.body = std::move(body);
    return a;
}

std::string yesNo(bool value) {
    return value ? "yes" : "no";
}

// The name must be longer than its extension, so ".css" alone is not matched. A null result sends
// the request on to the normal routes.
const char* staticType(const std::string& name) {
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".css") == 0)
        return "text/css";
    if (name.size() > 3 && name.compare(name.size() - 3, 3, ".js") == 0)
        return "text/javascript";
    return nullptr;
}

// Reads the file's bytes whole, in binary, and throws when it cannot be opened.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

struct Simulator::Impl {
    // The handler lambdas capture `this` but only run after start. `behaviour` is copied from
    // `options` after it has been moved in, which works because `options` is declared first.
    explicit Impl(Options o)
        : options(std::move(o))
        , behaviour(options.behaviour)
        , lineup(defaultLineup())
        , receiver("receiver", [this](int fd) { serveReceiver(fd); })
        , streamer("stream", [this](int fd) { serveStream(fd); })
        , updater("update", [this](int fd) { serveUpdate(fd); })
        , movieStreamer("movie", [this](int fd) { serveMovie(fd); }) {}

    Options options;
    // Guards behaviour, current, currentReference, zapTime, previousAudio, curBouquet, curChannel,
    // recordings and timers. The atomics and `streams` are read without it.
    std::mutex mutex;
    Behaviour behaviour;
    const Lineup& lineup;
    int current = -1;             // running service of the lineup, -1: none
    std::string currentReference; // what /cgi-bin/currentService names; empty: no service runs
    std::chrono::steady_clock::time_point zapTime{};
    std::vector<int> previousAudio; // the audio PIDs before the last zap, until the new PMT is read
    int curBouquet = 0;
    int curChannel = -1;
    std::atomic<std::uint64_t> generation{0}; // raised by every zap and /video.m3u: cuts the streams
    std::atomic<int> runningStreams{0};
    // Filled once by prepareStreams before the servers listen, indexed like lineup.services, and
    // only read afterwards, so handlers use it without the mutex.
    std::vector<std::unique_ptr<TsFile>> streams; // per service
    // Bytes per second for pacing live streams; 0 or less sends as fast as the client reads.
    double rate = 0;
    SigningKey key{};
    // 32 hex characters set by start; the control path's secret prefix.
    std::string token;
    TcpServer receiver;
    TcpServer streamer;
    TcpServer updater;
    std::vector<Recording> recordings;
    TimerList timers;
    TcpServer movieStreamer;

    // A copy, so one request keeps the same settings even if the control path changes them
    // meanwhile.
    Behaviour snapshot() {
        std::lock_guard lock(mutex);
        return behaviour;
    }

    // Switches to `service` (-1: none; `reference` names it for currentService
    // all the same, empty: no service runs).
    void select(int service, int bouquet, int channel, std::string reference = {}) {
        // Only the old service's single audio PID is kept for playlistPath, and none when nothing
        // ran.
        std::lock_guard lock(mutex);
        previousAudio.clear();
        if (current >= 0)
            previousAudio.push_back(lineup.services[static_cast<std::size_t>(current)].audioPid);
        zapTime = std::chrono::steady_clock::now();
        current = service;
        currentReference = service >= 0 ? lineup.services[static_cast<std::size_t>(service)].reference
                                        : std::move(reference);
        // With no service, curBouquet and curChannel keep their old values. A service that appears
        // in no bouquet keeps the given bouquet and channel, even -1.
        if (service >= 0) {
            const auto& bouquets = lineup.bouquets;
            bool valid =
                bouquet >= 0 && bouquet < static_cast<int>(bouquets.size()) && channel >= 0 &&
                channel < static_cast<int>(bouquets[static_cast<std::size_t>(bouquet)].services.size()) &&
                bouquets[static_cast<std::size_t>(bouquet)].services[static_cast<std::size_t>(channel)] ==
                    service;
            if (!valid) {
                // Show the service where it first appears.
                for (std::size_t b = 0; b < bouquets.size() && !valid; ++b)
                    for (std::size_t c = 0; c < bouquets[b].services.size() && !valid; ++c)
                        if (bouquets[b].services[c] == service) {
                            bouquet = static_cast<int>(b);
                            channel = static_cast<int>(c);
                            valid = true;
                        }
            }
            curBouquet = bouquet;
            curChannel = channel;
        }
        // Raised on every call, even a switch to the same service, so all running live streams
        // end.
        ++generation;
    }

    // Must run before the servers start, since handlers index `streams` without locking. It throws
    // when the stream file cannot be read or the built-in one is absent.
    void prepareStreams() {
        std::string bytes;
        if (!options.streamFile.empty()) {
            bytes = readFile(options.streamFile);
        } else {
            const EmbeddedFile* file = embeddedFile("test-pattern.ts");
            if (!file)
                throw std::runtime_error("no built-in stream");
            bytes = std::string(contents(*file));
        }
        TsFile source(std::move(bytes));
        rate = options.streamRate >= 0 ? options.streamRate : source.bytesPerSecond();
        // A source without a video PID lends its PCR PID instead, so the picture's packets always
        // have a target.
        int video = source.videoPid() >= 0 ? source.videoPid() : source.pcrPid();
        for (const Service& s : lineup.services) {
            // Each service gets its own copy of the source with the PMT, picture and (when
            // present) audio PIDs renamed to that service's.
            std::map<int, int> pids{{source.pmtPid(), s.pmtPid}};
            // A radio service carries the picture's packets as its clock reference.
            pids[video] = s.videoPid ? s.videoPid : s.pcrPid;
            if (source.audioPid() >= 0)
                pids[source.audioPid()] = s.audioPid;
            streams.push_back(std::make_unique<TsFile>(source.remapped(pids)));
        }
    }

    // --- receiver web interface ---

    void serveReceiver(int fd) {
        Connection connection(fd);
        const std::atomic<bool>& stop = receiver.stopping();
        std::string head;
        // A head that does not arrive, or a stop, ends the connection with no answer.
        if (!readHead(fd, head, stop, 10000, false))
            return;
        Request request;
        if (!parseRequest(head, request)) {
            Answer a = errorPage(400);
            sendAll(fd, formatAnswer("HTTP/1.0", a.status, a.headers, a.body), stop);
            std::string line = head.substr(0, head.find_first_of("\r\n"));
            // "uthorization:" matches the header whether its first letter is upper or lower case.
            logLine("receiver: " + line +
                    " -> 400, credentials: " + yesNo(head.find("uthorization:") != head.npos));
            return;
        }
        bool credentials = request.header("Authorization") != nullptr;
        std::string controlPrefix = "/_sim/" + token + "/";
        // The control path is checked first, so neither the web lock, close_early nor slow_ms ever
        // affects it.
        if (request.path.rfind(controlPrefix, 0) == 0) {
            Answer a = control(request.path.substr(controlPrefix.size()), request.query);
            sendAll(fd, formatAnswer(request.version, a.status, a.headers, a.body), stop);
            // Setting names only: a value may be a password.
            std::string names;
            for (const auto& setting : parseQuery(request.query))
                names += (names.empty() ? "?" : "&") + setting.first + "=...";
            logLine("receiver: " + request.method + " /_sim/.../" +
                    request.path.substr(controlPrefix.size()) + names + " -> " + std::to_string(a.status));
            return;
        }
        Behaviour b = snapshot();
        std::string logged = "receiver: " + request.method + " " + request.target;
        // Closes without a byte once the request has been read.
        if (b.closeEarly == CloseEarly::BeforeAnswer) {
            logLine(logged + " -> closed unanswered, credentials: " + yesNo(credentials));
            return;
        }
        // A stop during the wait ends the connection unanswered.
        if (b.slowMs > 0 && !sleepUnlessStopped(b.slowMs, stop))
            return;
        // Downloads bypass route: they stream their own head and body and log themselves.
        if (request.path.rfind("/rootX/", 0) == 0 || request.path.rfind("/root/", 0) == 0)
            return serveDownload(fd, request, b, logged);
        Answer a = route(request, b);
        if (a.status == 0) {
            logLine(logged + " -> crashed, closed unanswered, credentials: " + yesNo(credentials));
            return;
        }
        std::string text = formatAnswer(request.version, a.status, a.headers, a.body);
        if (b.closeEarly == CloseEarly::MidBody) {
            // Keeps the head and half the body: a 1000-byte body sends the head plus 500 bytes.
            // Content-Length still announces all 1000.
            text.resize(text.size() - a.body.size() + a.body.size() / 2);
            sendAll(fd, text, stop);
            logLine(logged + " -> " + std::to_string(a.status) +
                    " cut halfway, credentials: " + yesNo(credentials));
            return;
        }
        sendAll(fd, text, stop);
        logLine(logged + " -> " + std::to_string(a.status) + ", credentials: " + yesNo(credentials));
    }

    // With the web lock on, only "root:" followed by the current password passes.
    bool authorized(const Request& request, const Behaviour& b) {
        if (!b.webLock)
            return true;
        std::string credentials;
        return basicCredentials(request, credentials) && credentials == "root:" + b.password;
    }

    Answer route(const Request& request, const Behaviour& b) {
        const std::string& path = request.path;
        if (path.size() > 1) {
            std::string name = path.substr(1);
            // Files with a .css or .js name are served from the embedded files without any login,
            // before the known-page check.
            if (const char* type = staticType(name)) {
                const EmbeddedFile* file = embeddedFile(name);
                if (!file)
                    return errorPage(404);
                if (request.method != "GET")
                    return errorPage(405);
                return page(type, std::string(contents(*file)));
            }
        }
        auto query = parseQuery(request.query);
        // A page switched off by a setting counts as unknown and gets 404 before any method or
        // login check. The order is 404, then 405, then 401.
        bool known = path == "/version" || path == "/channels/getcurrent" || path == "/video.m3u" ||
                     path == "/cgi-bin/zapTo" || (path == "/body" && query["mode"] == "zap") ||
                     ((path == "/xml/services" || path == "/xml/serviceepg") && b.channelPages) ||
                     path == "/cgi-bin/currentService" || (path == "/xml/currentservicedata" && b.nowNext) ||
                     diskPage(path);
        if (!known)
            return errorPage(404);
        if (request.method != "GET")
            return errorPage(405);
        if (!authorized(request, b)) {
            Answer a = errorPage(401);
            a.headers.emplace_back("WWW-Authenticate", "Basic realm=\"dreambox\"");
            return a;
        }
        // Disk pages are answered whether or not the disk setting is on; the recordings list and
        // downloads check it themselves.
        if (diskPage(path))
            return diskAnswer(path, query, b);
        auto newline = [&](const char* name) { return b.trailingNewline.count(name) ? "\n" : ""; };
        if (path == "/version")
            return page("text/plain", b.versionText + newline("version"));
        if (path == "/channels/getcurrent") {
            std::lock_guard lock(mutex);
            std::string name = current < 0 ? "-1" : lineup.services[static_cast<std::size_t>(current)].name;
            return page("text/plain; charset=utf-8", name + newline("getcurrent"));
        }
        if (path == "/xml/currentservicedata") {
            const std::int64_t now =
                b.guideTime > 0 ? b.guideTime : static_cast<std::int64_t>(std::time(nullptr));
            std::lock_guard lock(mutex);
            const Service* service =
                current < 0 ? nullptr : &lineup.services[static_cast<std::size_t>(current)];
            return page("text/xml; charset=utf-8", currentServiceData(service, now, b.guideStart));
        }
        if (path == "/video.m3u") {
            // Raised even when no service runs, in which case the playlist body is empty.
            ++generation; // a new playlist stops the running stream
            std::lock_guard lock(mutex);
            std::string url;
            if (current >= 0)
                url = "http://127.0.0.1:" + std::to_string(streamer.port()) + "/" + playlistPath(b) +
                      newline("m3u");
            return page("video/mpegfile", url);
        }
        if (path == "/cgi-bin/zapTo")
            return zapTo(query, b);
        if (path == "/cgi-bin/currentService") {
            std::lock_guard lock(mutex);
            // With no service, the answer is the text "E:no service running".
            Answer a = page("", currentReference.empty() ? "E:no service running" : currentReference);
            a.headers.pop_back(); // no type
            return a;
        }
        if (path == "/xml/services") {
            // A missing field gives the default, but a field that does not parse gives 0: mode=abc
            // is read as mode 0.
            auto number = [&](const char* name, int otherwise) {
                try {
                    return query.count(name) ? std::stoi(query[name]) : otherwise;
                } catch (const std::exception&) {
                    return 0;
                }
            };
            if (number("mode", 0) == 3 && number("submode", 2) == 4) {
                std::lock_guard lock(mutex);
                return page("text/xml; charset=utf-8",
                            recordingsPage(b.disk ? recordings : std::vector<Recording>{}));
            }
            // The receiver's defaults: mode 0, submode 2 (the TV satellites).
            return page("text/xml; charset=utf-8",
                        servicesPage(lineup, number("mode", 0), number("submode", 2)));
        }
        if (path == "/xml/serviceepg") {
            const std::int64_t now =
                b.guideTime > 0 ? b.guideTime : static_cast<std::int64_t>(std::time(nullptr));
            int entries = -1;
            // entries stays -1 when absent or when epg_entries is off. A negative number becomes
            // 0, as does text that does not parse.
            if (b.epgEntries && query.count("entries")) {
                try {
                    entries = std::max(0, std::stoi(query["entries"]));
                } catch (const std::exception&) {
                    entries = 0;
                }
            }
            std::lock_guard lock(mutex);
            // The reference is decoded once more; without one, the service that runs.
            const std::string reference =
                query.count("ref") ? percentDecode(query["ref"], false) : currentReference;
            const int service = lineup.find(reference);
            return page(
                "text/html; charset=utf-8",
                serviceEpgPage(service < 0 ? nullptr : &lineup.services[static_cast<std::size_t>(service)],
                               now, entries, b.guideStart));
        }
        // Only /body?mode=zap reaches here, the last known page. The channel is -1 when nothing
        // runs, even if curChannel holds an old value.
        int bouquet, channel;
        {
            std::lock_guard lock(mutex);
            bouquet = curBouquet;
            channel = current < 0 ? -1 : curChannel;
        }
        return page("text/html; charset=utf-8", zapPage(lineup, bouquet, channel));
    }

    // --- recordings and timers ---

    static bool diskPage(const std::string& path) {
        return path == "/movie.m3u" || path == "/cgi-bin/deleteMovie" || path == "/xml/timers" ||
               path == "/addTimerEvent" || path == "/deleteTimerEvent" || path == "/cleanupTimerList";
    }

    // Status 0: the receiver crashed and answers nothing.
    Answer diskAnswer(const std::string& path, std::map<std::string, std::string>& query,
                      const Behaviour& b) {
        // Holds the mutex for the whole answer, including timer changes and deletions.
        std::lock_guard lock(mutex);
        if (path == "/movie.m3u") {
            ++generation; // the live stream stops
            return page("video/mpegfile",
                        moviePlaylist(movieStreamer.port(), percentDecode(query["ref"], false), b.early2006));
        }
        if (path == "/cgi-bin/deleteMovie") {
            const std::string reference = percentDecode(query["ref"], false);
            // Removes every recording with that reference and answers 204 even when none matched.
            std::erase_if(recordings, [&](const Recording& r) { return r.reference == reference; });
            Answer a;
            a.status = 204;
            a.headers = {{"Connection", "close"}, {"Content-Length", "0"}};
            return a;
        }
        if (path == "/xml/timers") {
            Answer a = page("", timers.page(b.early2006));
            a.headers.pop_back(); // no type
            return a;
        }
        if (path == "/addTimerEvent") {
            std::optional<std::string> answer = timers.add(query, lineup);
            // An invalid timer request makes the receiver send nothing at all.
            if (!answer)
                return Answer{0, {}, {}};
            return page("text/html; charset=utf-8", *answer);
        }
        if (path == "/deleteTimerEvent") {
            timers.remove(query);
            return page("text/html; charset=utf-8", timerDeletedPage());
        }
        // Only /cleanupTimerList is left of the disk pages here.
        timers.cleanUp();
        Answer a = page("text/html; charset=utf-8", "");
        a.status = 204;
        return a;
    }

    // The recording a path under /hdd/movie/ names, or nullptr. Called with the mutex held.
    const Recording* recordingAt(const std::string& file, const Behaviour& b) {
        // The pointer points into `recordings` and stays valid only while the mutex is held, so
        // callers copy the recording before unlocking.
        if (!b.disk)
            return nullptr;
        for (const Recording& r : recordings)
            if (r.file == file)
                return &r;
        return nullptr;
    }

    // Where a read of the recording ends: its size, or the start of its last
    // slice when that slice vanishes (halfway through one of a single slice).
    static std::uint64_t readableEnd(const Recording& r, const Behaviour& b) {
        // With four slices of size S, a read ends at 3 * S. A single slice ends at half its size,
        // rounded down to whole packets.
        if (!b.sliceVanishes)
            return r.size;
        if (r.sliceCount() < 2)
            return r.size / 2 / kTsPacket * kTsPacket;
        return (r.sliceCount() - 1) * r.sliceSize;
    }

    // /rootX/hdd/movie/<file>: credentials always; one 200 with the length of
    // all slices, binary/ts, from byte 0 whatever Range says. /root/... serves
    // the first slice only.
    void serveDownload(int fd, const Request& request, const Behaviour& b, const std::string& logged) {
        const std::atomic<bool>& stop = receiver.stopping();
        auto answer = [&](const Answer& a) {
            sendAll(fd, formatAnswer(request.version, a.status, a.headers, a.body), stop);
            logLine(logged + " -> " + std::to_string(a.status) +
                    ", credentials: " + yesNo(request.header("Authorization") != nullptr));
        };
        // Downloads check the method before the login, and the login even when the web lock is
        // off.
        if (request.method != "GET")
            return answer(errorPage(405));
        std::string credentials;
        if (!basicCredentials(request, credentials) || credentials != "root:" + b.password) {
            Answer a = errorPage(401);
            a.headers.emplace_back("WWW-Authenticate", "Basic realm=\"dreambox\"");
            return answer(a);
        }
        const std::string path = percentDecode(request.rawPath, true);
        // Checked on the decoded path, so an encoded "../" is refused as well.
        if (path.find("../") != std::string::npos)
            return answer(errorPage(403));
        const bool whole = path.rfind("/rootX/", 0) == 0;
        const std::string prefix = whole ? "/rootX/hdd/movie/" : "/root/hdd/movie/";
        Recording recording;
        {
            std::lock_guard lock(mutex);
            const Recording* found =
                path.rfind(prefix, 0) == 0 ? recordingAt(path.substr(prefix.size()), b) : nullptr;
            if (!found)
                return answer(errorPage(404));
            // A copy, so a deleteMovie during the send cannot pull the recording away.
            recording = *found;
        }
        // Content-Length always announces the full length. When a slice vanishes, `end` is smaller
        // and the body simply stops short of it.
        const std::uint64_t length = whole ? recording.size : std::min(recording.size, recording.sliceSize);
        const std::uint64_t end = std::min(length, readableEnd(recording, b));
        std::string head = formatAnswer(request.version, 200,
                                        {{"Connection", "close"},
                                         {"Content-Length", std::to_string(length)},
                                         {"Content-Type", "binary/ts"}},
                                        "");
        if (!sendAll(fd, head, stop))
            return;
        const std::uint64_t sent =
            writeRecording(recording, *streams[static_cast<std::size_t>(recording.service)], end,
                           [&](const std::string& chunk) { return sendAll(fd, chunk, stop); });
        logLine(logged + " -> 200, " + std::to_string(sent) + " of " + std::to_string(length) +
                " bytes sent, credentials: yes");
    }

    // The recordings' stream server: the request line only, no login; the
    // file and its slices until one is missing, then the connection ends.
    void serveMovie(int fd) {
        Connection connection(fd);
        const std::atomic<bool>& stop = movieStreamer.stopping();
        std::string line;
        if (!readHead(fd, line, stop, 10000, true))
            return;
        // Takes the text between the first and second space of the request line as the target; no
        // headers are parsed.
        const std::size_t sp1 = line.find(' ');
        std::string target = sp1 == std::string::npos
                                 ? std::string{}
                                 : line.substr(sp1 + 1, line.find(' ', sp1 + 1) - sp1 - 1);
        // Only %20 is decoded.
        for (std::size_t at; (at = target.find("%20")) != std::string::npos;)
            target.replace(at, 3, " ");
        // The 200 goes out before the file is looked up. An unknown file is answered by closing
        // right after this header.
        if (!sendAll(fd, "HTTP/1.1 200 OK\r\nServer: streamts (tsfile)\r\n\r\n", stop))
            return;
        // The settings are read only after the header has gone out.
        const Behaviour b = snapshot();
        Recording recording;
        {
            std::lock_guard lock(mutex);
            const std::string prefix = "/hdd/movie/";
            const Recording* found =
                target.rfind(prefix, 0) == 0 ? recordingAt(target.substr(prefix.size()), b) : nullptr;
            if (!found) {
                logLine("movie: GET " + target + " -> no such file, closed");
                return;
            }
            recording = *found;
        }
        logLine("movie: GET " + target + " -> 200, streaming, credentials: not read");
        // Ends only on a stop or a failed send, never on a zap, unlike the live streams.
        const std::uint64_t sent = writeRecording(
            recording, *streams[static_cast<std::size_t>(recording.service)], readableEnd(recording, b),
            [&](const std::string& chunk) { return sendAllUntil(fd, chunk, [&] { return stop.load(); }); });
        logLine("movie: " + target + " ended after " + std::to_string(sent) + " bytes");
    }

    // The running service's stream path; while the receiver reads the new
    // PMT after a zap, its PIDs are ffffffff (the video only in the first
    // half of that time) and the audio PIDs are still the previous channel's.
    // Called with the mutex held.
    std::string playlistPath(const Behaviour& b) {
        const Service& service = lineup.services[static_cast<std::size_t>(current)];
        const auto since = std::chrono::steady_clock::now() - zapTime;
        const auto delay = std::chrono::milliseconds(b.pmtDelayMs);
        // With pmtDelayMs 0 the real PIDs show at once. With a delay of 2000 ms, at 500 ms the
        // path is "0,ffffffff,ffffffff" plus the old audio, and at 1500 ms the second ffffffff
        // becomes the video PID.
        if (since >= delay)
            return streamPath(service);
        char pid[16];
        std::string path = "0,ffffffff";
        if (!service.radio) {
            // At least four lowercase hex digits, as in ",0064"; a radio service shows no video
            // field at all.
            std::snprintf(pid, sizeof pid, ",%04x", service.videoPid);
            path += since < delay / 2 ? std::string(",ffffffff") : std::string(pid);
        }
        for (int audio : previousAudio) {
            std::snprintf(pid, sizeof pid, ",%04x", audio);
            path += pid;
        }
        return path;
    }

    // 204 with no type in every case. A directory or a reference that does
    // not parse changes nothing; anything else first cuts the running
    // stream; a locked channel is refused there; a recording holds the answer
    // until the question on the TV is answered, and the zap follows.
    Answer zapTo(std::map<std::string, std::string>& query, const Behaviour& b) {
        Answer a;
        a.status = 204;
        a.headers = {{"Connection", "close"}, {"Content-Length", "0"}};
        if (!query.count("path"))
            return a;
        // Decoded a second time, as the receiver reads references.
        const std::string reference = percentDecode(query["path"], false);
        std::vector<std::string> fields;
        // Only text ended by a colon counts as a field, so a reference needs at least ten colons:
        // "1:0:1:0:0:0:0:0:0:0:" gives exactly ten fields.
        for (std::size_t at = 0;;) {
            const std::size_t colon = reference.find(':', at);
            if (colon == std::string::npos)
                break;
            fields.push_back(reference.substr(at, colon - at));
            at = colon + 1;
        }
        int type = 0, flags = 0;
        try {
            if (fields.size() < 10)
                return a;
            type = std::stoi(fields[0]);
            flags = std::stoi(fields[1]);
        } catch (const std::exception&) {
            return a;
        }
        // Directories are left without touching the running stream, before `generation` is raised.
        if (flags & 1) // a bouquet or another directory
            return a;
        // Raised before the lock check, so a refused zap still cuts the stream while the running
        // service stays.
        ++generation; // the zap first ends the stream
        if (b.lockedServices.count(reference))
            return a;
        // Sleeps without the mutex held, so other pages keep answering. A stop during the wait
        // cancels the zap.
        if (b.recordingHoldMs > 0 && !sleepUnlessStopped(b.recordingHoldMs, receiver.stopping()))
            return a;
        auto number = [&](const char* name) {
            try {
                // A missing field is inserted as empty text, which stoi refuses, so it reads as -1
                // and select finds the service's first place.
                return std::stoi(query[name]);
            } catch (const std::exception&) {
                return -1;
            }
        };
        // A DVB reference the receiver does not know is tuned all the same, and
        // nothing plays; a type no handler serves leaves no service running.
        select(lineup.find(reference), number("curBouquet"), number("curChannel"),
               type == 1 ? reference : std::string());
        return a;
    }

    Answer control(const std::string& command, const std::string& queryText) {
        if (command == "state")
            return page("application/json", stateJson() + "\n");
        if (command != "set")
            return errorPage(404);
        auto query = parseQuery(queryText);
        std::string errors;
        // The query map is walked in name order, not request order. An invalid setting does not
        // stop the others: every valid one is applied and the 400 answer lists only the errors.
        for (const auto& [name, value] : query) {
            if (name == "service") {
                // "none" runs no service. An unknown reference is refused here, unlike a zap,
                // which tunes to it anyway.
                int service = value == "none" ? -1 : lineup.find(value);
                if (service < 0 && value != "none")
                    errors += "unknown service " + value + "\n";
                else
                    select(service, -1, -1, value == "none" ? std::string() : value);
                continue;
            }
            std::lock_guard lock(mutex);
            std::string error = applySetting(behaviour, name, value);
            if (!error.empty())
                errors += error + "\n";
        }
        if (!errors.empty()) {
            Answer a = page("text/plain", errors);
            a.status = 400;
            return a;
        }
        return page("text/plain", "ok\n");
    }

    // Lists and faults show only as counts, and the password does not appear. streams_cut is the
    // raw generation count.
    std::string stateJson() {
        std::lock_guard lock(mutex);
        const Behaviour& b = behaviour;
        std::string newlines;
        for (const auto& p : b.trailingNewline)
            newlines += (newlines.empty() ? "" : ",") + p;
        const char* close = b.closeEarly == CloseEarly::Off            ? "off"
                            : b.closeEarly == CloseEarly::BeforeAnswer ? "request"
                                                                       : "body";
        return "{\"web_lock\":" + std::string(b.webLock ? "true" : "false") +
               ",\"version_text\":" + jsonString(b.versionText) + ",\"slow_ms\":" + std::to_string(b.slowMs) +
               ",\"close_early\":\"" + close + "\",\"trailing_newline\":" + jsonString(newlines) +
               ",\"update_version\":" + jsonString(b.updateVersion) +
               ",\"update_faults\":" + std::to_string(b.updateFaults.size()) +
               ",\"now_next\":" + (b.nowNext ? "true" : "false") +
               ",\"guide_time\":" + std::to_string(b.guideTime) +
               ",\"guide_start\":" + std::to_string(b.guideStart) +
               ",\"pmt_delay_ms\":" + std::to_string(b.pmtDelayMs) +
               ",\"recording_ms\":" + std::to_string(b.recordingHoldMs) +
               ",\"locked\":" + std::to_string(b.lockedServices.size()) +
               ",\"epg_entries\":" + (b.epgEntries ? "true" : "false") +
               ",\"channel_pages\":" + (b.channelPages ? "true" : "false") +
               ",\"disk\":" + (b.disk ? "true" : "false") +
               ",\"slice_vanishes\":" + (b.sliceVanishes ? "true" : "false") +
               ",\"early_2006\":" + (b.early2006 ? "true" : "false") +
               ",\"recordings\":" + std::to_string(recordings.size()) +
               ",\"timers\":" + std::to_string(timers.timers().size()) + ",\"service\":" +
               (current < 0 ? std::string("null")
                            : jsonString(lineup.services[static_cast<std::size_t>(current)].reference)) +
               ",\"streams_cut\":" + std::to_string(generation.load()) +
               ",\"streams\":" + std::to_string(runningStreams.load()) + "}";
    }

    // --- stream server ---

    void serveStream(int fd) {
        Connection connection(fd);
        const std::atomic<bool>& stop = streamer.stopping();
        // Taken before the request is read, so a zap during the request already ends this stream.
        std::uint64_t started = generation.load();
        std::string line;
        if (!readHead(fd, line, stop, 10000, true))
            return;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        // Only the request line counts: GET /0,0064,00a2,0058 HTTP/1.0
        std::size_t sp1 = line.find(' ');
        std::string target = sp1 == std::string::npos
                                 ? std::string{}
                                 : line.substr(sp1 + 1, line.find(' ', sp1 + 1) - sp1 - 1);
        std::set<int> pids;
        std::string list = target.substr(std::min<std::size_t>(1, target.size()));
        // Each field is hex: "/0,0064,00a2" gives {0, 0x64, 0xa2}. "ffffffff" exceeds int, so stoi
        // throws and that field is skipped.
        for (std::size_t at = 0; at < list.size();) {
            std::size_t comma = list.find(',', at);
            try {
                pids.insert(std::stoi(list.substr(at, comma - at), nullptr, 16));
            } catch (const std::exception&) {
            }
            at = comma == std::string::npos ? list.size() : comma + 1;
        }
        int service;
        {
            std::lock_guard lock(mutex);
            // The service is fixed for the whole connection; a later zap ends the stream through
            // `generation` instead of switching it.
            service = current;
        }
        auto cut = [&] { return stop.load() || generation.load() != started; };
        logLine("stream: GET " + target + " -> 200, streaming, credentials: not read");
        if (!sendAll(fd, "HTTP/1.1 200 OK\r\nServer: streamts (ts)\r\n\r\n", stop))
            return;
        std::uint64_t sent = 0;
        std::string why = "client gone";
        ++runningStreams;
        if (service < 0) {
            // Nothing is tuned: the answer stays empty until it is cut.
            while (!cut() && !peerClosed(fd, 100)) {
            }
        } else {
            TsLoop loop(*streams[static_cast<std::size_t>(service)]);
            auto accept = [&](int pid) { return pids.count(pid) > 0; };
            auto begin = std::chrono::steady_clock::now();
            std::uint64_t consumed = 0;
            std::string chunk;
            while (!cut()) {
                chunk.clear();
                // `consumed` grows by the packet count next reports times the packet size, and
                // only this drives the pacing.
                consumed += loop.next(chunk, 7, accept) * kTsPacket;
                if (!chunk.empty()) {
                    if (!sendAllUntil(fd, chunk, cut))
                        break;
                    sent += chunk.size();
                } else if (rate <= 0) {
                    // None of the named PIDs is in the stream: idle instead of spinning.
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                // due = start time + consumed / rate - 0.5 s. At 1,000,000 bytes per second with
                // 2,000,000 consumed, sending waits until 1.5 s after begin. The sleep is at most
                // 20 ms per step so a cut is noticed quickly.
                if (rate > 0) {
                    // Keep to the stream's own rate, half a second ahead.
                    auto due = begin +
                               std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                   std::chrono::duration<double>(static_cast<double>(consumed) / rate - 0.5));
                    while (!cut() && std::chrono::steady_clock::now() < due)
                        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                            due - std::chrono::steady_clock::now(), std::chrono::milliseconds(20)));
                }
            }
        }
        --runningStreams;
        // A stop is reported before a zap when both happened.
        if (stop)
            why = "stopped";
        else if (generation.load() != started)
            why = "cut by a zap";
        logLine("stream: " + target + " ended (" + why + ") after " + std::to_string(sent) + " bytes");
    }

    // --- update server ---

    bool faulted(const Behaviour& b, UpdateFaultKind kind, const std::string& name) {
        for (const UpdateFault& f : b.updateFaults) {
            if (f.kind != kind)
                continue;
            // A fault with no file matches every name isExecutable accepts; otherwise only that
            // exact name.
            if (f.file.empty() ? isExecutable(name) : f.file == name)
                return true;
        }
        return false;
    }

    std::optional<std::string> updateFile(const Behaviour& b, const std::string& name) {
        if (!options.updateDir.empty()) {
            // Only the folder is searched when a folder is set; the built-in version text and
            // files are not a fallback.
            auto file = folderUpdateFile(options.updateDir, name);
            // The program under either name: with ".exe" as on Windows, or without.
            if (!file && name == std::string(kProgramName) + ".exe")
                file = folderUpdateFile(options.updateDir, kProgramName);
            else if (!file && name == kProgramName)
                file = folderUpdateFile(options.updateDir, name + ".exe");
            return file;
        }
        if (name == "version.vrs")
            return b.updateVersion;
        return builtinUpdateFile(name);
    }

    void serveUpdate(int fd) {
        Connection connection(fd);
        const std::atomic<bool>& stop = updater.stopping();
        std::string head;
        if (!readHead(fd, head, stop, 10000, false))
            return;
        Request request;
        if (!parseRequest(head, request)) {
            Answer a = errorPage(400);
            sendAll(fd, formatAnswer("HTTP/1.0", a.status, a.headers, a.body), stop);
            logLine("update: " + head.substr(0, head.find_first_of("\r\n")) + " -> 400");
            return;
        }
        Behaviour b = snapshot();
        std::string logged = "update: " + request.method + " " + request.target + " -> ";
        auto finish = [&](const Answer& a, const std::string& note = {}) {
            std::string text =
                formatAnswer(request.version, a.status, a.headers, request.method == "HEAD" ? "" : a.body);
            sendAll(fd, text, stop);
            logLine(logged + std::to_string(a.status) + note +
                    ", credentials: " + yesNo(request.header("Authorization") != nullptr));
        };
        auto notFound = [&] {
            Answer a = page("text/html", "<html><body><h1>404 Not Found</h1></body></html>\n");
            a.status = 404;
            return a;
        };
        if (request.method != "GET" && request.method != "HEAD")
            return finish(errorPage(405));
        std::string folder = kUpdateFolder;
        // Only a name directly inside the update folder is served; any further '/' gives 404.
        if (request.path.rfind(folder, 0) != 0 || request.path.find('/', folder.size()) != std::string::npos)
            return finish(notFound());
        std::string name = request.path.substr(folder.size());
        bool signature = name.size() > 4 && name.compare(name.size() - 4, 4, ".sig") == 0;
        std::string subject = signature ? name.substr(0, name.size() - 4) : name;
        // A Missing fault is checked on the name as requested, so "X.sig" and "X" can be made
        // missing separately. Signatures exist only for executables.
        if ((signature && !isExecutable(subject)) || faulted(b, UpdateFaultKind::Missing, name))
            return finish(notFound());
        std::optional<std::string> content = updateFile(b, subject);
        if (!content)
            return finish(notFound());
        if (signature) {
            // Signs the file together with the current version.vrs, or an empty one when there is
            // none, so changing update_version changes every signature.
            std::string sig =
                key.sign(signedMessage(subject, updateFile(b, "version.vrs").value_or(""), *content));
            if (faulted(b, UpdateFaultKind::BadSignature, subject) ||
                faulted(b, UpdateFaultKind::BadSignature, name))
                sig[0] = static_cast<char>(sig[0] ^ 0x01);
            return finish(page("application/octet-stream", sig));
        }
        const char* type =
            name == "version.vrs" || name == "features.fts" ? "text/plain" : "application/octet-stream";
        // For HEAD, finish drops the body but Content-Length still announces it.
        Answer a = page(type, *content);
        bool stall = faulted(b, UpdateFaultKind::Stall, name);
        bool truncate = faulted(b, UpdateFaultKind::Truncate, name);
        if (request.method == "GET" && (stall || truncate)) {
            std::string text = formatAnswer(request.version, a.status, a.headers, a.body);
            // Drops the second half of the body: a 1000-byte file sends the head and 500 bytes.
            text.resize(text.size() - a.body.size() / 2);
            sendAll(fd, text, stop);
            std::string credentials = ", credentials: " + yesNo(request.header("Authorization") != nullptr);
            if (stall) {
                logLine(logged + "200 stalled halfway" + credentials);
                // Sends nothing more and waits until the client closes or the server stops.
                waitForPeerClose(fd, stop);
            } else {
                logLine(logged + "200 closed halfway" + credentials);
            }
            return;
        }
        finish(a);
    }
};

Simulator::Simulator(Options options)
    : m(std::make_unique<Impl>(std::move(options))) {}

Simulator::~Simulator() {
    // Stops all four servers, so handlers are done before Impl goes away.
    stop();
}

void Simulator::start() {
    // libsodium must be ready before the key and the random token are made.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium cannot start");
    m->key = m->options.keyFile.empty() ? SigningKey::generate() : SigningKey::fromFile(m->options.keyFile);
    unsigned char random[16];
    randombytes_buf(random, sizeof random);
    char hex[sizeof random * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, random, sizeof random);
    m->token = hex;
    // The streams are built before any server starts, since handlers read them unlocked.
    m->prepareStreams();
    if (!m->options.noService)
        m->select(0, 0, 0);
    m->recordings = defaultRecordings(m->lineup, m->options.bigRecordingSize);
    const Behaviour b = m->snapshot();
    // Sample timers are laid around the guide's clock, or the real time when it is 0.
    m->timers = TimerList::sample(m->lineup, b.guideTime > 0 ? b.guideTime
                                                             : static_cast<std::int64_t>(std::time(nullptr)));
    // All four ports are bound before any server starts, so readyLine can report them all.
    m->receiver.listen(m->options.receiverPort);
    m->streamer.listen(m->options.streamPort);
    m->updater.listen(m->options.updatePort);
    m->movieStreamer.listen(m->options.moviePort);
    m->receiver.start();
    m->streamer.start();
    m->updater.start();
    m->movieStreamer.start();
}

void Simulator::stop() {
    m->receiver.stop();
    m->streamer.stop();
    m->updater.stop();
    m->movieStreamer.stop();
}

int Simulator::moviePort() const {
    return m->movieStreamer.port();
}

int Simulator::receiverPort() const {
    return m->receiver.port();
}

int Simulator::streamPort() const {
    return m->streamer.port();
}

int Simulator::updatePort() const {
    return m->updater.port();
}

std::string Simulator::updateKey() const {
    return m->key.publicKeyBase64();
}

std::string Simulator::controlToken() const {
    return m->token;
}

std::chrono::steady_clock::time_point Simulator::realPidsSince() const {
    std::lock_guard lock(m->mutex);
    // The same moment playlistPath switches to the real PIDs: the last zap plus the current PMT
    // delay.
    return m->zapTime + std::chrono::milliseconds(m->behaviour.pmtDelayMs);
}

std::string Simulator::readyLine() const {
    // Names the ports actually bound, so call it after start when any port was given as 0.
    return "{\"receiver\":" + std::to_string(receiverPort()) + ",\"stream\":" + std::to_string(streamPort()) +
           ",\"movie\":" + std::to_string(moviePort()) + ",\"update\":" + std::to_string(updatePort()) +
           ",\"update_key\":" + jsonString(updateKey()) + ",\"control\":" + jsonString(controlToken()) + "}";
}

} // namespace velmora::sim
