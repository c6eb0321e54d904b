// Where the player profile goes on an account where the player has never run:
// the folders made for the user only (POSIX permissions).
#include "platform/failure.h"
#include "platform/platform.h"
#include "playback/player_profile.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

using velmora::playback::profileBytes;
using velmora::playback::ProfileMode;
using velmora::playback::writePlayerProfile;
using velmora::testing::readBytes;
using velmora::testing::TempFolder;

namespace {

velmora::Files& files = velmora::systemPlatform().files;

// On an account where the player has never run its profile folder is missing.
TEST(PlayerProfile, MissingFoldersAreCreatedForTheUserOnly) {
    TempFolder folder;
    const mode_t oldMask = ::umask(022);
    const std::string profileFolder = folder.path() + "home/.config/vlc/";
    EXPECT_TRUE(writePlayerProfile(files, profileFolder, "Normal"));
    ::umask(oldMask);
    EXPECT_EQ(readBytes(profileFolder + "vlcrc"), profileBytes(ProfileMode::Normal));
    for (const std::string& made : {folder.path() + "home", folder.path() + "home/.config", profileFolder}) {
        EXPECT_EQ(std::filesystem::status(made).permissions(), std::filesystem::perms::owner_all) << made;
    }
    // Folders that are there keep their permissions.
    std::filesystem::permissions(profileFolder, std::filesystem::perms::owner_all |
                                                    std::filesystem::perms::group_read |
                                                    std::filesystem::perms::group_exec);
    EXPECT_TRUE(writePlayerProfile(files, profileFolder, "Desktop"));
    EXPECT_EQ(readBytes(profileFolder + "vlcrc"), profileBytes(ProfileMode::Desktop));
    EXPECT_EQ(std::filesystem::status(profileFolder).permissions(), std::filesystem::perms::owner_all |
                                                                        std::filesystem::perms::group_read |
                                                                        std::filesystem::perms::group_exec);
    // Any other mode never touches the disk, not even for a folder.
    EXPECT_FALSE(writePlayerProfile(files, folder.path() + "other/vlc/", "other"));
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "other"));
}

// Without a user folder the profile folder is relative: nothing is made in
// the folder the program happens to run in.
TEST(PlayerProfile, ARelativeFolderIsNotMade) {
    TempFolder folder;
    const auto ours = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    EXPECT_THROW(writePlayerProfile(files, "vlc/", "Normal"), velmora::IoFailure);
    std::filesystem::current_path(ours);
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "vlc"));
}

} // namespace
