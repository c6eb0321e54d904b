#pragma once

#include "platform/platform.h"

#include <QString>

#include <exception>
#include <string>

namespace velmora::update {

// What the start-up learns about the player.
struct PlayerDetection {
    // "Lib version: " + the player library's version, its exact bytes.
    std::string libraryLabel;
    // The player program is not on the search path.
    bool playerMissing = false;
};

// True when the player program is found on the search path.
bool playerInstalled(Platform& platform);

// "Lib version: " + the player library's version; throws what the library
// lookup throws.
std::string playerLibraryLabel(Platform& platform);

// The library's version and whether the player program is there; throws what
// the library lookup throws.
PlayerDetection detectPlayer(Platform& platform);

// The text shown for a failure of the player library lookup: "IO error : ",
// "Div by zero error : " + its text, or "Unknown error".
QString libraryFailureText(const std::exception_ptr& failure);

} // namespace velmora::update
