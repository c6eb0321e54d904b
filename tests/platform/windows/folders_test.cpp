#include "env_guard.h"
#include "platform/windows/windows_platform.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace velmora {
namespace {

using testing::EnvGuard;
using windowsos::WindowsFolders;

bool isFolder(const std::string& path) {
    return std::filesystem::is_directory(path);
}

TEST(Folders, TempFolderIsTheUsersOwnAndFollowsTmp) {
    WindowsFolders folders;
    const std::string temp = folders.tempFolder();
    EXPECT_EQ(temp, (std::filesystem::temp_directory_path() / "").string());

    // The system takes it from TMP first, as every Windows program does.
    testing::TempFolder scratch;
    const std::string chosen = scratch.path() + "my temp";
    std::filesystem::create_directory(chosen);
    EnvGuard tmp("TMP", chosen);
    EXPECT_EQ(folders.tempFolder(), chosen + "\\");
}

TEST(Folders, AppDataAndProgramFilesAreTheShellsFolders) {
    WindowsFolders folders;
    const std::string appData = folders.appDataFolder();
    ASSERT_FALSE(appData.empty());
    EXPECT_TRUE(isFolder(appData.substr(0, appData.size() - 1))) << appData;
    EXPECT_NE(appData.find("Roaming"), std::string::npos) << "the roaming part of the profile: " << appData;

    const std::string programFiles = folders.programFilesFolder();
    // A 64-bit program sees the 64-bit program files folder.
    EXPECT_EQ(programFiles.find("(x86)"), std::string::npos) << programFiles;
}

} // namespace
} // namespace velmora
