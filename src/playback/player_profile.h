#pragma once

#include "platform/files.h"

#include <optional>
#include <string>
#include <string_view>

namespace velmora::playback {

// The two player profiles: "Normal" leaves the player's video output at its
// default, "Desktop" draws the picture on the desktop background.
enum class ProfileMode { Normal, Desktop };

// The mode named by a video-mode text, compared exactly and with case;
// none for any other text.
std::optional<ProfileMode> profileModeFor(const std::string& videoMode);

// The profile as it is written: Windows-1252, CR LF after every line.
const std::string& profileBytes(ProfileMode mode);

// The profile file in the player profile folder (which ends with '/').
std::string profilePath(const std::string& profileFolder);

// Writes the profile chosen by the video mode, replacing the file; any other
// text writes nothing and returns false. A missing folder is created first,
// with the folders above it, for the user only (the player makes it at its
// first run, so on a new account it is not there yet). When the file cannot
// be created, throws IoFailure with "Cannot create file \"<path>\". <cause>"
// and leaves an existing file as it was.
// A profile that is neither of the program's two (the user's own, or another
// program's) is copied beside it once, to profileBackupPath, before it is
// first replaced; `keptCopy` then receives that path.
bool writePlayerProfile(Files& files, const std::string& profileFolder, const std::string& videoMode,
                        std::string* keptCopy = nullptr);

// Where the first profile of the user's own is kept: "vlcrc.before-velmora"
// beside the profile.
std::string profileBackupPath(const std::string& profileFolder);

} // namespace velmora::playback
