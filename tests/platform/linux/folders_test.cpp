#include "env_guard.h"
#include "platform/linux/linux_platform.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace velmora {
namespace {

using linuxos::LinuxFolders;
using testing::EnvGuard;

TEST(Folders, ExeFolderIsTheFolderOfThisTestProgramWithATrailingSlash) {
    LinuxFolders folders;
    const std::string folder = folders.exeFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(folders.exePath(), folder + "platform_tests");
    EXPECT_TRUE(std::filesystem::equivalent(folders.exePath(), "/proc/self/exe"));
}

TEST(Folders, ProgramFilesIsUsr) {
    EXPECT_EQ(LinuxFolders().programFilesFolder(), "/usr");
}

TEST(Folders, TempFolderTakesAnAbsoluteTmpdirElseTmp) {
    struct Case {
        std::optional<std::string> tmpdir;
        std::string expected;
    };
    const Case cases[] = {{std::nullopt, "/tmp/"},    {"", "/tmp/"},
                          {"relative/tmp", "/tmp/"},  {"/var/tmp", "/var/tmp/"},
                          {"/var/tmp/", "/var/tmp/"}, {"/a folder/with blanks", "/a folder/with blanks/"}};
    for (const auto& c : cases) {
        EnvGuard tmpdir("TMPDIR", c.tmpdir);
        EXPECT_EQ(LinuxFolders().tempFolder(), c.expected) << c.tmpdir.value_or("(unset)");
    }
}

TEST(Folders, AppDataIsXdgConfigHomeWhenAbsoluteElseDotConfigInHome) {
    struct Case {
        std::optional<std::string> xdg;
        std::optional<std::string> home;
        std::string expected;
    };
    const Case cases[] = {
        {"/srv/config", "/home/u", "/srv/config/"},  {"/srv/config/", "/home/u", "/srv/config/"},
        {"relative", "/home/u", "/home/u/.config/"}, {std::nullopt, "/home/u", "/home/u/.config/"},
        {"", "/home/u/", "/home/u/.config/"},
    };
    for (const auto& c : cases) {
        EnvGuard xdg("XDG_CONFIG_HOME", c.xdg);
        EnvGuard home("HOME", c.home);
        EXPECT_EQ(LinuxFolders().appDataFolder(), c.expected) << c.xdg.value_or("(unset)");
    }
}

TEST(Folders, AppDataWithoutHomeFallsBackToTheUserDatabase) {
    EnvGuard xdg("XDG_CONFIG_HOME", std::nullopt);
    EnvGuard home("HOME", std::nullopt);
    const std::string folder = LinuxFolders().appDataFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.front(), '/');
    EXPECT_TRUE(folder.ends_with("/.config/")) << folder;
}

} // namespace
} // namespace velmora
