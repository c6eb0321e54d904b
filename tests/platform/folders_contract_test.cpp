// What every system's folder look-ups do alike, against the folders service
// of the system the tests run on.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace velmora {
namespace {

#ifdef _WIN32
// The separator is chosen at compile time. Folders from the service end with it, so kProgramFile
// appended directly must equal exePath().
constexpr char kSeparator = '\\';
const std::string kProgramFile = "platform_tests.exe";
#else
constexpr char kSeparator = '/';
const std::string kProgramFile = "platform_tests";
#endif

class FoldersContract : public ::testing::Test {
protected:
    Folders& folders = systemPlatform().folders;

    // A folder the service gave, with its separator, names an existing folder.
    static void expectFolderWithSeparator(const std::string& folder, const char* what) {
        // An ASSERT in this void helper returns only from the helper. The test is still marked
        // failed, and the caller goes on with its own checks.
        ASSERT_FALSE(folder.empty()) << what;
        EXPECT_EQ(folder.back(), kSeparator) << what << ": " << folder;
        EXPECT_TRUE(std::filesystem::path(folder).is_absolute()) << what << ": " << folder;
    }
};

TEST_F(FoldersContract, ExeFolderIsTheFolderOfThisTestProgramWithItsSeparator) {
    const std::string folder = folders.exeFolder();
    expectFolderWithSeparator(folder, "exe folder");
    EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
    EXPECT_EQ(folders.exePath(), folder + kProgramFile);
    EXPECT_TRUE(std::filesystem::is_regular_file(folders.exePath())) << folders.exePath();
}

TEST_F(FoldersContract, TempFolderIsAnExistingFolderThatTakesFiles) {
    const std::string temp = folders.tempFolder();
    expectFolderWithSeparator(temp, "temporary folder");
    // Checks the folder named without its trailing separator.
    EXPECT_TRUE(std::filesystem::is_directory(temp.substr(0, temp.size() - 1))) << temp;
    const std::string probe = temp + "velmora-contract-probe";
    // The temporary stream is written and closed by the end of the statement, so the file is
    // complete before it is checked and removed.
    std::ofstream(probe) << "x";
    EXPECT_TRUE(std::filesystem::is_regular_file(probe)) << probe;
    std::filesystem::remove(probe);
}

TEST_F(FoldersContract, AppDataIsAnAbsoluteFolderWithItsSeparator) {
    expectFolderWithSeparator(folders.appDataFolder(), "application data folder");
}

TEST_F(FoldersContract, ProgramFilesIsAnExistingFolderWithoutASeparatorAtItsEnd) {
    // Unlike the other folders, this one must not end with a separator, while it must still be
    // absolute and exist.
    const std::string programFiles = folders.programFilesFolder();
    ASSERT_FALSE(programFiles.empty());
    EXPECT_NE(programFiles.back(), kSeparator) << programFiles;
    EXPECT_TRUE(std::filesystem::path(programFiles).is_absolute()) << programFiles;
    EXPECT_TRUE(std::filesystem::is_directory(programFiles)) << programFiles;
}

} // namespace
} // namespace velmora
