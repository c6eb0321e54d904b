#pragma once

#include "platform/failure.h"
#include "settings/program_settings.h"

#include <string>
#include <utility>

namespace velmora {

// config.ini beside the executable, section "Settings".
inline constexpr const char* kSettingsSection = "Settings";
std::string settingsPath(const std::string& exeFolder);

// One setting of config.ini beside the executable; empty when missing.
std::string readSetting(const std::string& exeFolder, const std::string& key);

// An optionally signed decimal number that fits an int; anything else throws
// ConvertFailure ("'<text>' is not a valid integer value").
int parseInteger(const std::string& text);

// Reads config.ini into `settings`, in this order: "Channel List", "Copy Folder", "IP",
// "Pass", "VidMode", then "Rec Mode" and "Connect Mode" converted to integers. A mode that is not an integer
// stops the load at that key with ConvertFailure; the keys before it stay read.
void readSettings(const std::string& iniPath, ProgramSettings& settings);

// What the close saves, in this order: "IP", "Pass", "VidMode" (only the modes
// "Normal" and "Desktop"; any other text leaves the file as it is),
// "Channel List" and "Copy Folder" (each only when it differs from what the
// file says, so that an existing file keeps its look; an empty copy folder is
// never written).
void writeSessionSettings(const std::string& iniPath, const ProgramSettings& settings);
// What the settings window saves: "Rec Mode" and then "Connect Mode", each the
// index of its choice.
void writeModes(const std::string& iniPath, const ProgramSettings& settings);
// A writer stops at the first setting it cannot write and throws SettingNotSaved.

// A setting that could not be written; what() is the file's failure
// ("Unable to write to <path>").
class SettingNotSaved : public Failure {
public:
    SettingNotSaved(std::string key, const std::string& message)
        : Failure(message)
        , m_key(std::move(key)) {}
    const std::string& key() const { return m_key; }

private:
    std::string m_key;
};

// The update server's base address ("Update Server") from config.ini beside
// the executable, without blanks around it or a trailing '/'; empty when none
// is set.
std::string readUpdateServer(const std::string& exeFolder);
// The update key from config.ini beside the executable, without blanks around it.
std::string readUpdateKey(const std::string& exeFolder);

} // namespace velmora
