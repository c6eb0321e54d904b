// The Desktop profile on Windows: the player draws on the desktop wallpaper
// through its DirectX output.
#include "playback/player_profile.h"

#include <gtest/gtest.h>

#include <string>

using velmora::playback::profileBytes;
using velmora::playback::ProfileMode;

namespace {

TEST(DesktopProfile, UsesThePlayersWallpaperOutput) {
    EXPECT_NE(profileBytes(ProfileMode::Desktop).find("\nvout=vout_directx\r\n"), std::string::npos);
    EXPECT_EQ(profileBytes(ProfileMode::Normal).find("\nvout=vout_directx\r\n"), std::string::npos);
}

} // namespace
