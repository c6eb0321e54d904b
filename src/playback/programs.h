#pragma once

// The two outside programs, the player and the recorder: how they are started
// and how they are stopped (by terminating every process of their image name).

#include "platform/platform.h"

#include <string>

namespace velmora {

// Programs looked up on PATH at the moment of each launch.
inline constexpr const char* kPlayerProgram = "vlc";
inline constexpr const char* kRecorderProgram = "wget";

// Image names the process reaper is called with, as the system lists the
// programs ("vlc", or "vlc.exe" on Windows). The second player program is
// always stopped together with the player; the close handler writes the
// recorder's name with a capital letter (names compare without case).
extern const std::string kPlayerImage;
extern const std::string kSecondPlayerImage;
extern const std::string kRecorderImage;
extern const std::string kRecorderImageAtClose;

// The player is started without a control interface: only its video window.
inline constexpr const char* kPlayerInterface = "-I dummy ";

// The live stream playlist, "lst.m3u" in the temp folder. Without a temp
// folder (there is none that is safe to use) there is no playlist: throws
// IoFailure, as a write there would.
std::string playlistPath(const std::string& tempFolder);
// "-I dummy " + temp folder + "lst.m3u": the live stream playlist. The temp
// folder ends with a separator and is not quoted; without one, throws as
// playlistPath does.
std::string livePlayerParameters(const std::string& tempFolder);
// "-I dummy Record/" + recording name: a recording that is being written,
// relative to the exe folder.
std::string recordingPlayerParameters(const std::string& recordingName);
// "-I dummy " + the address of the relay that serves a recording as it is
// being written (see RecordingRelay).
std::string relayedRecordingPlayerParameters(const std::string& relayAddress);

// The player's parameters for a stream the receiver sends (a recording of its
// disk): its address as it is.
std::string streamPlayerParameters(const std::string& streamUrl);

// Why the recorder ended, in words, from how it ended: "the recorder (wget)
// ended with exit status 3: a file could not be written (is the disk full?)".
std::string recorderEndText(const ProgramExit& exit);

// Starts the player with the parameter string in `workingFolder` (empty: ours).
// Nothing is waited for. Returns the player's process id, 0 when it could not
// be started.
int launchPlayer(Platform& platform, const std::string& parameters, const std::string& workingFolder);
// Starts the recorder with the parameter string in the exe folder, where it
// writes the file named after "-O". Nothing is waited for. Returns the
// recorder's process id, 0 when it could not be started.
int launchRecorder(Platform& platform, const std::string& parameters);

// True when a process image name matches the target: the image's file-name
// part (after the last '/', '\' or ':') or the whole image name, compared with
// the whole target with only the letters a to z folded, lengths equal.
bool imageMatches(const std::string& image, const std::string& target);

// Requests the end of every running process whose image name matches `target`,
// in the order of the process list, without waiting for any of them. Returns
// the success of the last request made, or false when nothing matched.
bool reapProcesses(Processes& processes, const std::string& target);

} // namespace velmora
