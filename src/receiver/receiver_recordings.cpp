/*
 * Turns the receiver's list page of recordings into ReceiverRecording entries, and builds the
 * paths, stream URL and local name used to play, delete, download and copy one. parseRecordingList
 * scans the text by hand rather than with an XML parser: it finds the movies root after an
 * optional "?>" prologue, walks each service entry, and keeps only references that name a file
 * directly in the movie folder. For each kept entry, readFileName then fills channel and date from
 * the file name, and the title comes from the name element or else from the file. Oversized,
 * unclosed or overlong lists throw RecordingListError, while unusable entries are dropped
 * silently.
 */
#include "receiver/receiver_recordings.h"

#include "receiver/receiver_text.h"
#include "receiver/service_reference.h"

#include <algorithm>

namespace velmora {

namespace {

constexpr std::string_view kMovieFolder = "/hdd/movie/";

// Empty text fails, so a missing port or date part is refused rather than taken as a number.
bool digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Channel and date from the receiver's two forms of file name.
void readFileName(ReceiverRecording& r) {
    // Works on a view of the file name without ".ts"; channel and date stay empty when neither
    // form matches.
    std::string_view name = r.file;
    if (name.size() > 3 && name.substr(name.size() - 3) == ".ts")
        name.remove_suffix(3);
    constexpr std::string_view kSeparator = " - ";
    // Later builds: "YY-MM-DD - Channel - Title".
    if (name.size() > 11 && name[2] == '-' && name[5] == '-' && digits(name.substr(0, 2)) &&
        digits(name.substr(3, 2)) && digits(name.substr(6, 2)) && name.substr(8, 3) == kSeparator) {
        const std::string_view rest = name.substr(11);
        const std::size_t end = rest.find(kSeparator);
        if (end != std::string_view::npos) {
            r.channel = std::string(rest.substr(0, end));
            // The two-digit year gets "20" in front: "AA-BB-CC - Chan - Title" gives channel
            // "Chan" and date "20AA-BB-CC".
            r.date = "20" + std::string(name.substr(0, 2)) + "-" + std::string(name.substr(3, 2)) + "-" +
                     std::string(name.substr(6, 2));
        }
        // A name in the later form returns here even without a second separator, so the older form
        // is never tried for it.
        return;
    }
    // January 2006 builds: "Channel - Title - DD_MM_YY".
    if (name.size() > 11 && name.substr(name.size() - 11, 3) == kSeparator) {
        const std::string_view date = name.substr(name.size() - 8);
        if (date[2] == '_' && date[5] == '_' && digits(date.substr(0, 2)) && digits(date.substr(3, 2)) &&
            digits(date.substr(6, 2))) {
            const std::size_t end = name.find(kSeparator);
            // The first separator must lie before the date's own, so something stands between
            // channel and date; the date is reordered from DD_MM_YY to 20YY-MM-DD.
            if (end < name.size() - 11) {
                r.channel = std::string(name.substr(0, end));
                r.date = "20" + std::string(date.substr(6, 2)) + "-" + std::string(date.substr(3, 2)) + "-" +
                         std::string(date.substr(0, 2));
            }
        }
    }
}

// Unreserved characters (and '/' when keepSlash) pass unchanged; every other byte becomes '%' plus
// its high and low nibble in uppercase hex, so a space gives "%20".
std::string percentEncoded(std::string_view text, bool keepSlash) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_' || c == '.' || c == '~' || (keepSlash && c == '/')) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

} // namespace

std::vector<ReceiverRecording> parseRecordingList(std::string_view page) {
    // The size limit is checked before any scanning, so an oversized answer costs no parsing.
    if (page.size() > kMaxRecordingListSize)
        throw RecordingListError("the answer is too large for a list of recordings (" +
                                 std::to_string(page.size()) + " bytes)");
    // Without a "?>" the root is looked for from the start, after leading whitespace.
    std::size_t at = page.find("?>");
    at = at == std::string_view::npos ? 0 : at + 2;
    while (at < page.size() && (page[at] == '\n' || page[at] == '\r' || page[at] == ' ' || page[at] == '\t'))
        ++at;
    constexpr std::string_view kRoot = "<movies>", kRootClose = "</movies>";
    if (page.substr(at, kRoot.size()) != kRoot)
        throw RecordingListError("the answer is not a list of recordings");
    // The last closing root tag bounds the body, so no entry search runs past it and anything
    // after it is ignored.
    const std::size_t end = page.rfind(kRootClose);
    if (end == std::string_view::npos || end < at + kRoot.size())
        throw RecordingListError("the list of recordings is cut short");
    const std::string_view body = page.substr(0, end);
    constexpr std::string_view kService = "<service>", kServiceClose = "</service>";
    constexpr std::string_view kReference = "<reference>", kReferenceClose = "</reference>";
    constexpr std::string_view kName = "<name>", kNameClose = "</name>";

    std::vector<ReceiverRecording> list;
    for (std::size_t from = at + kRoot.size();;) {
        const std::size_t open = body.find(kService, from);
        if (open == std::string_view::npos)
            break;
        const std::size_t close = body.find(kServiceClose, open);
        if (close == std::string_view::npos)
            throw RecordingListError("an entry of the list of recordings is not closed");
        // The count is of kept entries; once the list is full, any further entry throws, even one
        // that would have been skipped.
        if (list.size() >= kMaxRecordings)
            throw RecordingListError("the list has more than " + std::to_string(kMaxRecordings) +
                                     " recordings");
        const std::string_view entry = body.substr(open, close - open);
        from = close + kServiceClose.size();
        const std::size_t refAt = entry.find(kReference);
        const std::size_t refEnd = entry.find(kReferenceClose);
        // An entry without a complete reference is skipped, not an error.
        if (refAt == std::string_view::npos || refEnd == std::string_view::npos || refEnd < refAt)
            continue;
        ReceiverRecording r;
        r.reference =
            decodeEntities(entry.substr(refAt + kReference.size(), refEnd - refAt - kReference.size()));
        const std::optional<ServiceReference> reference = parseServiceReference(r.reference);
        const std::size_t folder = r.reference.find(kMovieFolder);
        // Only a parsable, non-directory reference containing the movie folder is kept.
        if (!reference || reference->isDirectory() || folder == std::string::npos)
            continue;
        r.file = r.reference.substr(folder + kMovieFolder.size());
        // Files in subfolders of the movie folder are skipped, as are references ending at the
        // folder itself.
        if (r.file.empty() || r.file.find('/') != std::string::npos)
            continue;
        // A title may hold '<' as it stands: it ends at the first "</name>".
        const std::size_t nameAt = entry.find(kName, refEnd);
        if (nameAt != std::string_view::npos) {
            const std::size_t nameEnd = entry.find(kNameClose, nameAt);
            const std::size_t stop = nameEnd == std::string_view::npos ? entry.size() : nameEnd;
            // Escaped once by the entry, once more with the whole list.
            r.title = receiverText(
                decodeEntities(entry.substr(nameAt + kName.size(), stop - nameAt - kName.size())), false);
        }
        readFileName(r);
        // Without a name element, or with an empty one, the title is the file name without ".ts".
        if (r.title.empty())
            r.title = receiverText(
                r.file.size() > 3 && r.file.ends_with(".ts") ? r.file.substr(0, r.file.size() - 3) : r.file,
                false);
        list.push_back(std::move(r));
    }
    return list;
}

std::string moviePlaylistPath(const std::string& reference) {
    return "/movie.m3u?ref=" + referenceQueryValue(reference);
}

std::optional<std::string> movieStreamUrl(std::string_view playlist, const std::string& receiverHost) {
    // Bytes up to and including the space are trimmed from both ends, so a trailing CR LF does not
    // count as a second line.
    while (!playlist.empty() && static_cast<unsigned char>(playlist.back()) <= ' ')
        playlist.remove_suffix(1);
    while (!playlist.empty() && static_cast<unsigned char>(playlist.front()) <= ' ')
        playlist.remove_prefix(1);
    constexpr std::string_view kScheme = "http://";
    if (playlist.substr(0, kScheme.size()) != kScheme || playlist.find('\n') != std::string_view::npos)
        return std::nullopt;
    const std::string_view rest = playlist.substr(kScheme.size());
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos)
        return std::nullopt;
    const std::string_view authority = rest.substr(0, slash);
    // The last colon separates the port, so an authority like "[v6]:8001" still yields "8001".
    const std::size_t colon = authority.rfind(':');
    const std::string_view port =
        colon == std::string_view::npos ? std::string_view() : authority.substr(colon + 1);
    // Without the movie folder the receiver glues the whole reference to its port.
    if (!digits(port) || port.size() > 5 || std::stoi(std::string(port)) > 65535)
        return std::nullopt;
    const std::string_view path = rest.substr(slash);
    // The path must lie inside the movie folder and name something beyond it.
    if (path.substr(0, kMovieFolder.size()) != kMovieFolder || path.size() == kMovieFolder.size())
        return std::nullopt;
    // The host the receiver wrote is replaced by the one the user typed; only the port and path
    // are kept from the answer.
    std::string url = std::string(kScheme) + receiverHost + ":" + std::string(port);
    // Spaces become "%20"; any control byte or DEL rejects the whole answer rather than reaching
    // the player.
    for (unsigned char c : path) {
        if (c == ' ')
            url += "%20";
        else if (c < ' ' || c == 0x7f)
            return std::nullopt;
        else
            url += static_cast<char>(c);
    }
    return url;
}

std::string deleteRecordingPath(const std::string& reference) {
    return "/cgi-bin/deleteMovie?ref=" + referenceQueryValue(reference);
}

std::string recordingDownloadPath(const ReceiverRecording& recording) {
    // The receiver decodes the path and takes '+' for a blank: every byte but
    // the unreserved ones is escaped.
    return "/rootX/hdd/movie/" + percentEncoded(recording.file, false);
}

std::string recordingCopyName(const ReceiverRecording& recording) {
    // With no separator, find_last_of gives npos, and npos + 1 wraps to 0, so the whole file name
    // is taken.
    std::string name = recording.file.substr(recording.file.find_last_of("/\\") + 1);
    for (char& c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Control bytes and the characters Windows forbids in file names become '_'.
        if (u < ' ' || u == 0x7f || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos)
            c = '_';
    }
    // Leading and trailing dots and spaces are stripped; a name left empty becomes "recording".
    while (!name.empty() && (name.back() == '.' || name.back() == ' '))
        name.pop_back();
    while (!name.empty() && (name.front() == '.' || name.front() == ' '))
        name.erase(0, 1);
    if (name.size() > 3 && name.ends_with(".ts"))
        name.resize(name.size() - 3);
    return name.empty() ? std::string("recording") : name;
}

} // namespace velmora
