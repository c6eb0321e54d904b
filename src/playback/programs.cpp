/*
 * Builds the command lines that start the player and the recorder, starts both through the
 * platform launcher, puts a recorder's ending into words, and stops programs by matching process
 * image names. All four parameter builders put kPlayerInterface in front of their target.
 * livePlayerParameters goes through playlistPath, so a missing temp folder throws IoFailure before
 * any launch. reapProcesses walks the process list once and asks every entry that imageMatches
 * accepts to end.
 */
#include "playback/programs.h"

#include "platform/failure.h"
#include "platform/program_files.h"

#include <iterator>

namespace velmora {

const std::string kPlayerImage = imageNameOf("vlc");
const std::string kSecondPlayerImage = imageNameOf("Tivra");
const std::string kRecorderImage = imageNameOf("wget");
// It differs from kRecorderImage only in letter case, so imageMatches treats the two alike.
const std::string kRecorderImageAtClose = imageNameOf("Wget");

namespace {

// Only a to z are folded; every other byte, including those of non-ASCII letters, must match
// exactly.
char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool sameIgnoringLetterCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i]))
            return false;
    return true;
}

// The separator set covers both path styles and a drive prefix: "C:\Tools\VLC.EXE" gives "VLC.EXE"
// and "C:vlc.exe" gives "vlc.exe". A name without a separator comes back whole.
std::string_view fileNamePart(std::string_view image) {
    const auto separator = image.find_last_of("/\\:");
    return separator == std::string_view::npos ? image : image.substr(separator + 1);
}

} // namespace

// An empty folder is refused here with the same message form a failed write gives, so callers
// handle both the same way.
std::string playlistPath(const std::string& tempFolder) {
    if (tempFolder.empty())
        throw IoFailure(
            "Cannot create file \"lst.m3u\". There is no temporary folder that only this user can enter.");
    return program_files::playlist(tempFolder);
}

std::string livePlayerParameters(const std::string& tempFolder) {
    // Never a bare "lst.m3u": the player would read whatever file of that
    // name lies in the folder it runs in.
    return std::string(kPlayerInterface) + playlistPath(tempFolder);
}

std::string recordingPlayerParameters(const std::string& recordingName) {
    return std::string(kPlayerInterface) + program_files::recording(recordingName);
}

std::string relayedRecordingPlayerParameters(const std::string& relayAddress) {
    return std::string(kPlayerInterface) + relayAddress;
}

std::string streamPlayerParameters(const std::string& streamUrl) {
    return std::string(kPlayerInterface) + streamUrl;
}

// Signal and Unknown return at once; only Code falls through to the table of statuses.
std::string recorderEndText(const ProgramExit& exit) {
    const std::string recorder = std::string("the recorder (") + kRecorderProgram + ")";
    switch (exit.kind) {
    case ProgramExit::Kind::Signal:
        return recorder + " was ended by signal " + std::to_string(exit.value);
    case ProgramExit::Kind::Unknown:
        return recorder + " has ended; how is not known";
    case ProgramExit::Kind::Code:
        break;
    }
    // The recorder's own exit statuses.
    static const char* const reasons[] = {
        "the stream has ended",
        "an error",
        "its arguments were not understood",
        "a file could not be written (is the disk full?)",
        "a network failure (the stream was cut, or the receiver could not be reached)",
        "a certificate could not be verified",
        "the receiver refused the user name and password",
        "a protocol error",
        "the receiver answered with an error",
    };
    const std::string status = recorder + " ended with exit status " + std::to_string(exit.value);
    // The status indexes the table directly: 3 picks the fourth entry, giving "...exit status 3: a
    // file could not be written (is the disk full?)". A negative status, or 9 and above, keeps
    // only the number, as in "the recorder (wget) ended with exit status 12".
    if (exit.value >= 0 && exit.value < static_cast<int>(std::size(reasons)))
        return status + ": " + reasons[exit.value];
    return status;
}

int launchPlayer(Platform& platform, const std::string& parameters, const std::string& workingFolder) {
    return platform.launcher.launch(kPlayerProgram, parameters, workingFolder);
}

// It runs in the exe folder, so a relative "-O" file name lands there.
int launchRecorder(Platform& platform, const std::string& parameters) {
    return platform.launcher.launch(kRecorderProgram, parameters, platform.folders.exeFolder());
}

bool imageMatches(const std::string& image, const std::string& target) {
    // Either form may match: "/usr/bin/vlc" matches "vlc" by its file-name part, and the
    // whole-name compare lets a target that holds a path match.
    return sameIgnoringLetterCase(fileNamePart(image), target) || sameIgnoringLetterCase(image, target);
}

// Every match gets a terminate call, and each call overwrites `result`. With two vlc processes
// where the first request fails and the second succeeds, it returns true.
bool reapProcesses(Processes& processes, const std::string& target) {
    bool result = false;
    for (const ProcessEntry& entry : processes.list()) {
        if (imageMatches(entry.image, target))
            result = processes.terminate(entry.pid);
    }
    return result;
}

} // namespace velmora
