// The Desktop profile on Linux: VLC has no wallpaper output here, and one told
// to use it shows no picture, so the video output stays as the Normal profile
// has it (the program moves the player's window to the background itself).
#include "playback/player_profile.h"

#include <gtest/gtest.h>

#include <string>

using velmora::playback::profileBytes;
using velmora::playback::ProfileMode;

namespace {

TEST(DesktopProfile, LeavesTheVideoOutputAsTheNormalProfileHasIt) {
    const std::string& desktop = profileBytes(ProfileMode::Desktop);
    EXPECT_EQ(desktop.find("\nvout="), std::string::npos);
    EXPECT_NE(desktop.find("\n#vout=\r\n"), std::string::npos);
    EXPECT_NE(profileBytes(ProfileMode::Normal).find("\n#vout=\r\n"), std::string::npos);
}

} // namespace
