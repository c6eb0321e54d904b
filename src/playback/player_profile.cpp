#include "playback/player_profile.h"

#include "platform/desktop_background.h"
#include "platform/embedded_file.h"
#include "platform/failure.h"

#include <filesystem>
#include <string_view>

namespace velmora::playback {

namespace templates {
// The templates as stored in the repository (UTF-8, LF line ends), compiled in:
// "normal.vlcrc" and "desktop.vlcrc".
const EmbeddedFile* embeddedFile(std::string_view name);
} // namespace templates

namespace {

// Windows-1252 bytes 0x80 to 0x9F; 0 where the code page has no character.
constexpr char32_t kHighControls[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                        0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char windows1252(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] == c && c != 0)
            return static_cast<char>(0x80 + i);
    return '?';
}

// UTF-8 text with LF line ends to Windows-1252 with CR LF after every line.
std::string toProfileBytes(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 20);
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead == '\n') {
            out += "\r\n";
            ++i;
            continue;
        }
        int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
        std::size_t j = i + 1;
        for (; extra > 0 && j < text.size(); --extra, ++j)
            c = (c << 6) | (static_cast<unsigned char>(text[j]) & 0x3F);
        out += windows1252(c);
        i = j;
    }
    return out;
}

// The Desktop template with this system's output line in place of the wallpaper output's.
std::string withDesktopOutput(std::string_view templateText) {
    constexpr std::string_view wallpaperOutput = "\nvout=vout_directx\n";
    std::string text(templateText);
    const auto at = text.find(wallpaperOutput);
    if (at != std::string::npos)
        text.replace(at + 1, wallpaperOutput.size() - 2, desktopProfileOutputLine());
    return text;
}

// Creates every missing folder of the path, owner-only; folders that exist are
// left as they are. A failure shows when the file is created in it. A
// relative path (no folder of the user was found) makes nothing where we
// happen to run.
void createFolders(const std::string& folder) {
    namespace fs = std::filesystem;
    if (!fs::path(folder).is_absolute())
        return;
    std::error_code ignored;
    fs::path path;
    for (const fs::path& part : fs::path(folder)) {
        path /= part;
        if (part.empty() || !fs::create_directory(path, ignored))
            continue;
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace, ignored);
    }
}

} // namespace

std::optional<ProfileMode> profileModeFor(const std::string& videoMode) {
    if (videoMode == "Normal")
        return ProfileMode::Normal;
    if (videoMode == "Desktop")
        return ProfileMode::Desktop;
    return std::nullopt;
}

const std::string& profileBytes(ProfileMode mode) {
    static const std::string normal = toProfileBytes(contents(*templates::embeddedFile("normal.vlcrc")));
    static const std::string desktop =
        toProfileBytes(withDesktopOutput(contents(*templates::embeddedFile("desktop.vlcrc"))));
    return mode == ProfileMode::Normal ? normal : desktop;
}

std::string profilePath(const std::string& profileFolder) {
    return profileFolder + "vlcrc";
}

std::string profileBackupPath(const std::string& profileFolder) {
    return profileFolder + "vlcrc.before-velmora";
}

bool writePlayerProfile(Files& files, const std::string& profileFolder, const std::string& videoMode,
                        std::string* keptCopy) {
    const auto mode = profileModeFor(videoMode);
    if (!mode)
        return false;
    createFolders(profileFolder);
    const std::string path = profilePath(profileFolder);
    const std::string backup = profileBackupPath(profileFolder);
    // The first time a profile of someone else's would be replaced, a copy of
    // it stays beside it; a copy kept earlier is never replaced.
    if (files.fileExists(path) && !files.fileExists(backup)) {
        std::string old;
        try {
            old = files.readFile(path);
        } catch (const IoFailure&) {
            old = profileBytes(ProfileMode::Normal); // unreadable: nothing to keep
        }
        if (old != profileBytes(ProfileMode::Normal) && old != profileBytes(ProfileMode::Desktop)) {
            files.writeFile(backup, old);
            if (keptCopy)
                *keptCopy = backup;
        }
    }
    files.createFile(path, profileBytes(*mode));
    return true;
}

} // namespace velmora::playback
