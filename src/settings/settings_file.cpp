/*
 * Reads and writes the program's settings in the "Settings" section of config.ini through the
 * platform's profile-string calls. The local read and write helpers fix that section. write turns
 * any failure into SettingNotSaved carrying the key, so a caller learns which setting was lost.
 * Text values are trimmed or tested here, and the two modes go through parseInteger before they
 * become choices.
 */
#include "settings/settings_file.h"

#include "platform/ini.h"
#include "platform/program_files.h"

#include <charconv>
#include <cstdint>

namespace velmora {

namespace {

std::string read(const std::string& iniPath, const char* key) {
    return readProfileString(iniPath, kSettingsSection, key);
}

// Any std::exception from the file layer is rethrown as one failure type, keeping the file's
// message as what() and adding the key.
void write(const std::string& iniPath, const char* key, const std::string& value) {
    try {
        writeProfileString(iniPath, kSettingsSection, key, value);
    } catch (const std::exception& e) {
        throw SettingNotSaved(key, e.what());
    }
}

// Only spaces and tabs are trimmed, at both ends: "  a b\t" gives "a b", and an all-blank or empty
// value gives "".
std::string withoutBlanks(const std::string& value) {
    const auto first = value.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = value.find_last_not_of(" \t");
    return value.substr(first, last - first + 1);
}

std::string updateServerBase(const std::string& value) {
    std::string base = withoutBlanks(value);
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base;
}

// Only the exact text "1" counts as shown; "0", " 1", "true" and an empty value all read as
// hidden.
bool channelListShown(const std::string& value) {
    return value == "1";
}

} // namespace

std::string settingsPath(const std::string& exeFolder) {
    return program_files::settingsFile(exeFolder);
}

std::string readSetting(const std::string& exeFolder, const std::string& key) {
    return readProfileString(settingsPath(exeFolder), kSettingsSection, key);
}

// The sign is taken off by hand, and the next character must be a digit, so "--5", " 5" and "" all
// throw. The int range is checked after negation: "-2147483648" reads 2147483648, becomes
// INT32_MIN and passes, while "2147483648" throws.
int parseInteger(const std::string& text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    long long value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || digits.front() < '0' || digits.front() > '9' || error != std::errc() ||
        end != digits.data() + digits.size())
        throw ConvertFailure(text);
    if (negative)
        value = -value;
    if (value < INT32_MIN || value > INT32_MAX)
        throw ConvertFailure(text);
    return static_cast<int>(value);
}

void readSettings(const std::string& iniPath, ProgramSettings& settings) {
    settings.channelListShown = channelListShown(read(iniPath, "Channel List"));
    settings.copyFolder = read(iniPath, "Copy Folder");
    settings.receiverAddress = read(iniPath, "IP");
    settings.receiverPassword = read(iniPath, "Pass");
    settings.videoModeText = read(iniPath, "VidMode");
    settings.recordMode = recordModeAt(parseInteger(read(iniPath, "Rec Mode")));
    settings.connectMode = connectModeAt(parseInteger(read(iniPath, "Connect Mode")));
}

void writeSessionSettings(const std::string& iniPath, const ProgramSettings& settings) {
    write(iniPath, "IP", settings.receiverAddress);
    write(iniPath, "Pass", settings.receiverPassword);
    if (const std::optional<VideoMode> mode = settings.videoMode())
        write(iniPath, "VidMode", *mode == VideoMode::Normal ? "Normal" : "Desktop");
    if (settings.channelListShown != channelListShown(read(iniPath, "Channel List")))
        write(iniPath, "Channel List", settings.channelListShown ? "1" : "0");
    if (!settings.copyFolder.empty() && settings.copyFolder != read(iniPath, "Copy Folder"))
        write(iniPath, "Copy Folder", settings.copyFolder);
}

void writeModes(const std::string& iniPath, const ProgramSettings& settings) {
    write(iniPath, "Rec Mode", std::to_string(static_cast<int>(settings.recordMode)));
    write(iniPath, "Connect Mode", std::to_string(static_cast<int>(settings.connectMode)));
}

std::string readUpdateServer(const std::string& exeFolder) {
    return updateServerBase(readSetting(exeFolder, "Update Server"));
}

std::string readUpdateKey(const std::string& exeFolder) {
    return withoutBlanks(readSetting(exeFolder, "Update Key"));
}

} // namespace velmora
