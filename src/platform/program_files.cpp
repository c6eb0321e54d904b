/*
 * Builds the program's paths by plain concatenation, so each folder argument must end with its
 * separator: "/opt/v/" gives "/opt/v/config.ini", where "/opt/v" would give "/opt/vconfig.ini".
 */
#include "platform/program_files.h"

namespace velmora::program_files {

namespace {
constexpr const char* kRecordFolder = "Record";
constexpr const char* kUpdateFolder = "upd";
} // namespace

const std::string& executableName() {
    // VELMORA_EXE_NAME comes from the build. The string is made once, and the same reference is
    // returned afterwards.
    static const std::string name = VELMORA_EXE_NAME;
    return name;
}

std::string settingsFile(const std::string& exeFolder) {
    return exeFolder + "config.ini";
}

std::string lockList(const std::string& exeFolder) {
    return exeFolder + "lst.lck";
}

std::string localTimers(const std::string& exeFolder) {
    return exeFolder + "timers.lst";
}

std::string recordFolder(const std::string& exeFolder) {
    return exeFolder + kRecordFolder;
}

// Joined with "/" and no folder in front, so the path holds only relative to the executable's
// folder.
std::string recording(const std::string& name) {
    return std::string(kRecordFolder) + "/" + name;
}

std::string updateFolder(const std::string& exeFolder) {
    return exeFolder + kUpdateFolder;
}

std::string updateDownload(const std::string& exeFolder) {
    return updateFolder(exeFolder) + "/" + executableName();
}

std::string backup(const std::string& exeFolder) {
    return exeFolder + executableName() + ".bak";
}

std::string playlist(const std::string& tempFolder) {
    return tempFolder + "lst.m3u";
}

} // namespace velmora::program_files
