#pragma once

#include "platform/platform.h"

#include <string>

namespace velmora::update {

// Folder of the update server that holds the version, the features, the new
// program and the module installers.
inline constexpr const char* kServerFolder = "/_Brivolt/DMB/VelmoraUltraLight/";
// The home page's path on the update server.
inline constexpr const char* kHomePagePath = "/forumdisplay.php?f=70";
// The new program's name on the server.
inline constexpr const char* kProgramServerName = "Velmora%20Player%20Ultra%20Light%20By%20TORMIVEN";

// The update server's base URL ("Update Server" in config.ini beside the
// executable), without a trailing '/'; empty when none is set.
std::string updateServerBase(Platform& platform);
// The Base64 Ed25519 public key that signs the downloads ("Update Key"); may be empty.
std::string updateKey(Platform& platform);
// The program's home page on the update server; empty when no server is set
// or its address is no web address (the desktop opens it: a setting must not
// be able to open a local file or start a program).
std::string homePageUrl(Platform& platform);
// Base URL + server folder + name; empty when no server is set.
std::string updateServerUrl(Platform& platform, const std::string& name);

} // namespace velmora::update
