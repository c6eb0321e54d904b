#pragma once

// The program's own files and names, in one place: the settings, the lock
// list, the record and update folders beside the executable, the backup the
// self-update leaves, and the playlist in the temporary folder. Every folder
// argument ends with its separator.

#include <string>

namespace velmora::program_files {

// The executable's file name, as the build names it.
const std::string& executableName();

// "config.ini" beside the executable.
std::string settingsFile(const std::string& exeFolder);
// "lst.lck" beside the executable: the parental lock list.
std::string lockList(const std::string& exeFolder);
// "timers.lst" beside the executable: the timers the program runs itself.
std::string localTimers(const std::string& exeFolder);
// The folder of the recordings beside the executable (no trailing separator).
std::string recordFolder(const std::string& exeFolder);
// A recording's path relative to the exe folder, the working folder of the
// recorder and of the player that plays it back.
std::string recording(const std::string& name);
// The folder of the self-update's downloads beside the executable (no
// trailing separator) and the new program downloaded into it.
std::string updateFolder(const std::string& exeFolder);
std::string updateDownload(const std::string& exeFolder);
// The previous program the self-update leaves beside the executable.
std::string backup(const std::string& exeFolder);
// "lst.m3u" in the temporary folder: the player's playlist of the live stream.
std::string playlist(const std::string& tempFolder);

} // namespace velmora::program_files
