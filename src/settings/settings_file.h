#pragma once

#include <functional>
#include <string>

class QComboBox;
class QLineEdit;

namespace velmora {

// config.ini beside the executable, section "Settings".
inline constexpr const char* kSettingsSection = "Settings";
std::string settingsPath(const std::string& exeFolder);

// One setting of config.ini beside the executable; empty when missing.
std::string readSetting(const std::string& exeFolder, const std::string& key);
// Writes one setting; when the file cannot be written, says so on standard
// error and throws Failure("Unable to write to <path>").
void writeSetting(const std::string& exeFolder, const std::string& key, const std::string& value);

// An optionally signed decimal number that fits an int; anything else throws
// ConvertFailure ("'<text>' is not a valid integer value").
int parseInteger(const std::string& text);

// Loads the settings, in this order: "IP", "Pass" and "VidMode" into the
// controls (the video mode shown whatever it is, without raising the
// selector's change signals), then "Rec Mode" and "Connect Mode" converted to
// integers and handed on, then lets the windows process their pending events.
// A mode that is not an integer stops the load at that key with
// ConvertFailure; the keys before it stay applied.
void loadSettings(const std::string& iniPath, QLineEdit& ip, QLineEdit& pass, QComboBox& vidMode,
                  const std::function<void(int)>& setRecordMode,
                  const std::function<void(int)>& setConnectMode);

// Writes "Rec Mode" and then "Connect Mode", each a mode's index.
// Throws Failure("Unable to write to <path>") when the file cannot be written,
// after saying so on standard error.
void writeModes(const std::string& iniPath, int recordMode, int connectMode);

// The update server's base URL ("Update Server") and the Base64 public key
// that signs downloads ("Update Key"); empty when missing.
std::string updateServer(const std::string& exeFolder);
std::string updateKey(const std::string& exeFolder);

} // namespace velmora
