#pragma once

#include <optional>
#include <string>

namespace velmora {

// How a channel is recorded ("Rec Mode" in config.ini, by the index of its
// choice in the settings window). None: no choice made.
enum class RecordMode : int { None = -1, RecordAndPlay = 0, SilentRecord = 1, RecordAndConvert = 2 };
// Whether the program connects by itself at start ("Connect Mode").
enum class ConnectMode : int { None = -1, Manual = 0, Automatic = 1 };
// The player's video output ("VidMode").
enum class VideoMode { Normal, Desktop };

// The program's settings: the keys of config.ini that the user changes,
// typed. Loaded once at start; the windows show them and write a change of
// the user into them; the close and the settings window's save write them
// back. The update server and its key are read from the file when used
// (readUpdateServer, readUpdateKey): the user edits them in the file.
struct ProgramSettings {
    std::string receiverAddress;  // "IP"
    std::string receiverPassword; // "Pass"
    // "VidMode" as written: any text is shown as it is; only "Normal" and
    // "Desktop" are modes.
    std::string videoModeText;
    RecordMode recordMode = RecordMode::None;    // "Rec Mode"
    ConnectMode connectMode = ConnectMode::None; // "Connect Mode"
    bool channelListShown = false;               // "Channel List": 1 shows the channel list
    // "Copy Folder": where the recordings window copies to, as the user chose
    // it; empty: Record/ beside the program.
    std::string copyFolder;

    std::optional<VideoMode> videoMode() const;
};

// The mode of a choice's index; an index past the choices is the nearest
// choice, below -1 none (the settings window's groups do the same).
RecordMode recordModeAt(int index);
ConnectMode connectModeAt(int index);

} // namespace velmora
