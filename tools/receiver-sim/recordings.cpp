/*
 * Builds the simulated disk's recordings and the texts that name them. defaultRecordings derives
 * each file name, reference and packet-aligned size from a lineup service. recordingsPage and
 * moviePlaylist turn recordings into the list page and a stream address. writeRecording makes a
 * recording's bytes on demand by looping a service's test picture, so no recording content is ever
 * stored.
 */
#include "recordings.h"

#include "channel_pages.h"

#include <algorithm>

namespace velmora::sim {

namespace {

// Escapes only '&'; '<', '>' and quotes pass unchanged.
std::string ampersands(const std::string& text) {
    std::string out;
    for (char c : text)
        out += c == '&' ? std::string("&amp;") : std::string(1, c);
    return out;
}

// The receiver's file names: every character outside [A-Za-z0-9_- ()] and
// outside UTF-8 letters becomes '_'.
std::string fileNamePart(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        // Bytes from 0x80 up are kept one by one, so every byte of a UTF-8 letter passes. For
        // example, "Tom & Jerry" becomes "Tom _ Jerry".
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '_' || c == '-' || c == ' ' || c == '(' || c == ')' || c >= 0x80;
        out += plain ? static_cast<char>(c) : '_';
    }
    return out;
}

// Integer division drops a partial last packet, so the result is never larger than `bytes`.
std::uint64_t packets(std::uint64_t bytes) {
    return bytes / kTsPacket * kTsPacket;
}

} // namespace

// An empty recording still counts one slice; otherwise this is a ceiling division, so two and a
// half slices' worth of bytes gives 3.
std::size_t Recording::sliceCount() const {
    if (size == 0)
        return 1;
    return static_cast<std::size_t>((size + sliceSize - 1) / sliceSize);
}

// Indexes lineup.services at 0, 1 and 2, and at 4 when bigSize is not 0, so the lineup must have
// that many services. Both size and slice size are rounded down to whole packets.
std::vector<Recording> defaultRecordings(const Lineup& lineup, std::uint64_t bigSize) {
    auto make = [&](int service, const std::string& date, const std::string& title, std::uint64_t size,
                    std::uint64_t slice) {
        const Service& s = lineup.services[static_cast<std::size_t>(service)];
        Recording r;
        r.file = date + " - " + fileNamePart(s.name) + " - " + fileNamePart(title) + ".ts";
        r.reference = s.reference + "/hdd/movie/" + r.file;
        r.name = title;
        r.service = service;
        r.size = packets(size);
        r.sliceSize = packets(slice);
        return r;
    };
    std::vector<Recording> list;
    // Three slices of 1 MiB and a short last one.
    list.push_back(make(0, "25-01-15", "Tagesschau", 3 * 1048576 + 500000, 1048576));
    list.push_back(make(2, "25-01-14", "Tom & Jerry", 1500000, kDefaultSliceSize));
    list.push_back(make(2, "25-01-13", "M\xc3\xa9t\xc3\xa9o", 700000, kDefaultSliceSize));
    // Rebuilt from the file alone: the receiver knows neither channel nor title.
    Recording rebuilt = make(1, "25-01-12", "heute", 400000, kDefaultSliceSize);
    // File, reference and name are overwritten after make. The name is the file without its
    // three-character ".ts".
    rebuilt.file = "25-01-12 - ZDF - heute journal.ts";
    rebuilt.reference = "1:0:1:0:0:0:0:0:0:0:/hdd/movie/" + rebuilt.file;
    rebuilt.name = rebuilt.file.substr(0, rebuilt.file.size() - 3);
    rebuilt.knownService = false;
    list.push_back(rebuilt);
    if (bigSize > 0)
        list.push_back(make(4, "25-01-16", "Big Recording", bigSize, kDefaultSliceSize));
    return list;
}

// A name escaped once and then again with the whole list turns each "&amp;" from the first pass
// into "&amp;amp;".
std::string recordingsPage(const std::vector<Recording>& recordings) {
    std::string body;
    for (const Recording& r : recordings) {
        body += "\n<service><reference>" + r.reference + "</reference><name>" +
                ampersands(filterString(r.name)) + "</name>";
        if (r.knownService)
            body += "<orbital_position>192</orbital_position>";
        body += "</service>";
    }
    // Names are escaped once as they are written, and the whole list once more.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<movies>" + ampersands(body) + "\n</movies>";
}

std::string moviePlaylist(int moviePort, const std::string& reference, bool rawSpaces) {
    std::string path = reference;
    if (std::size_t at = reference.find("/hdd/movie"); at != std::string::npos)
        path = reference.substr(at);
    std::string out = "http://127.0.0.1:" + std::to_string(moviePort);
    for (char c : path)
        out += c == ' ' && !rawSpaces ? std::string("%20") : std::string(1, c);
    return out;
}

std::uint64_t writeRecording(const Recording& recording, const TsFile& picture, std::uint64_t end,
                             const std::function<bool(const std::string&)>& send) {
    // A larger `end` is clamped, so at most the whole recording is written.
    end = std::min(end, recording.size);
    TsLoop loop(picture);
    std::string chunk;
    std::uint64_t written = 0;
    const auto all = [](int) { return true; };
    while (written < end) {
        chunk.clear();
        // Whole packets still owed, at most 512 per piece. With under one packet's bytes left, the
        // request is for zero packets.
        const std::uint64_t left = (end - written) / kTsPacket;
        loop.next(chunk, static_cast<std::size_t>(std::min<std::uint64_t>(left, 512)), all);
        // An empty piece or a failed send ends the loop. The result counts only pieces that send
        // accepted.
        if (chunk.empty())
            break;
        if (!send(chunk))
            break;
        written += chunk.size();
    }
    return written;
}

} // namespace velmora::sim
