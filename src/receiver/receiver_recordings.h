#pragma once

// The recordings on the receiver's disk: the list its /xml/services page
// gives (mode 3), the address its /movie.m3u answer names for playing one,
// and where one is downloaded from. Standard library only.

#include "platform/failure.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

struct ReceiverRecording {
    std::string reference; // as the receiver takes it back (play, delete)
    std::string title;     // clean UTF-8, one line; the file's name when the receiver has none
    std::string file;      // the file's name under /hdd/movie/, as stored (UTF-8)
    // Read from the file's name where it has one of the receiver's forms
    // ("YY-MM-DD - Channel - Title.ts", or "Channel - Title - DD_MM_YY.ts"
    // on January 2006 builds); empty otherwise.
    std::string channel;
    std::string date; // "YYYY-MM-DD"
    bool operator==(const ReceiverRecording&) const = default;
};

// The recordings (mode 3, submode 4): the receiver's table of lists is read
// with the wrong row length on every build since August 2005, which answers
// the intended mode 3, submode 1 with an empty list. Builds of June and July
// 2005 list them there only.
inline constexpr const char* kRecordingsPath = "/xml/services?mode=3&submode=4";
inline constexpr const char* kEarlyRecordingsPath = "/xml/services?mode=3&submode=1";

inline constexpr std::size_t kMaxRecordingListSize = 4 * 1024 * 1024;
inline constexpr std::size_t kMaxRecordings = 10000;

class RecordingListError : public Failure {
public:
    using Failure::Failure;
};

// Reads the page as the receiver writes it: "<movies>" with one "<service>"
// a recording, its reference escaped once and its name twice. Entries whose
// reference names no file under /hdd/movie/ are left out. Throws
// RecordingListError for another page, one cut short or one too large.
std::vector<ReceiverRecording> parseRecordingList(std::string_view page);

// The playlist page that names the stream of a recording.
std::string moviePlaylistPath(const std::string& reference);

// The address the movie playlist names, read from its one line: spaces
// (which January 2006 builds send raw) as %20, and the host replaced by
// `receiverHost` (the address the receiver is reached at; the box names its
// own network address, which is not always the one that reaches it).
// Nothing when the line is no http address of a recording.
std::optional<std::string> movieStreamUrl(std::string_view playlist, const std::string& receiverHost);

// The page that deletes a recording; the receiver answers 204 for any
// reference, and removes the files in the background.
std::string deleteRecordingPath(const std::string& reference);

// Where the receiver's web server serves the whole recording (all its
// slices in one answer, credentials always).
std::string recordingDownloadPath(const ReceiverRecording& recording);

// A file name for the copy on this computer: the receiver's name without
// folders, with characters that no file system takes turned into '_'.
std::string recordingCopyName(const ReceiverRecording& recording);

} // namespace velmora
