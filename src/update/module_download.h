#pragma once

#include "http/client.h"
#include "platform/platform.h"

#include <optional>
#include <string>

namespace velmora::update {

// The modules whose installers the update server holds, as the module box names them.
inline constexpr const char* kPlayerModule = "VLC";
inline constexpr const char* kRecorderModule = "WGET";

// The installer's file name of a module; empty for any other text.
std::string installerName(const std::string& module);

// The download address of a module's installer: empty when no update server
// is set, none for a text that names no module.
std::optional<std::string> installerAddress(Platform& platform, const std::string& module);

// The module offered first: the recorder when it alone is missing, otherwise the player.
std::string moduleToOffer(Platform& platform, bool recorderMissing);

// Downloads the installer of `module` from `address` into the exe folder and
// returns its path. The installer is fetched beside its final name and takes
// that name only once it is complete and its signature verifies; otherwise a
// Failure says why and nothing is saved. A text that names no module is
// fetched and dropped, and the path is empty.
std::string downloadModule(Platform& platform, http::Client& client, const std::string& address,
                           const std::string& module);

// Opens a downloaded installer as the desktop opens the file; nothing when `installer` is empty.
void openInstaller(Platform& platform, const std::string& installer);

// Starts the program again, so that the new module is detected.
void restartProgram(Platform& platform);

} // namespace velmora::update
