#include "platform/windows/windows_platform.h"
#include "standin_log.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace velmora {
namespace {

using testing::StandinSession;
using testing::TempFolder;
using testing::waitForStandinRuns;
using windowsos::WindowsLauncher;

class LauncherTest : public ::testing::Test {
protected:
    TempFolder scratch;
    StandinSession session{scratch.path() + "standins.log"};
    WindowsLauncher launcher;
};

TEST_F(LauncherTest, StartInstanceGivesTheFullPathAsTheWholeCommandLine) {
    const std::string program = StandinSession::folder() + "\\vlc.exe";
    launcher.startInstance(program);
    const auto runs = waitForStandinRuns(session.logFile(), 1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].commandLine, program);
}

// Names are found with or without their ending, and any file a path names is taken.
TEST_F(LauncherTest, FindProgramTakesAnyFileAndNamesWithTheirEnding) {
    const std::string folder = StandinSession::folder();
    EXPECT_EQ(launcher.findProgram("WGET.exe"), folder + "\\WGET.exe");
    std::ofstream(scratch.path() + "plain.txt") << "not a program";
    EXPECT_EQ(launcher.findProgram(scratch.path() + "plain.txt"), scratch.path() + "plain.txt");
}

TEST_F(LauncherTest, ThePlayerAndTheRecorderAreFoundWhereTheirInstallersPutThem) {
    const std::string programFiles = scratch.path() + "Program Files";
    std::filesystem::create_directories(programFiles + "\\VideoLAN\\VLC");
    std::filesystem::copy_file(StandinSession::folder() + "/vlc.exe",
                               programFiles + "\\VideoLAN\\VLC\\vlc.exe");
    const WindowsLauncher installed(programFiles);
    // Before anything on PATH; a program that is not installed there comes from PATH.
    EXPECT_EQ(installed.findProgram("vlc"), programFiles + "\\VideoLAN\\VLC\\vlc.exe");
    EXPECT_EQ(installed.findProgram("wget"), StandinSession::folder() + "\\wget.exe");
    std::filesystem::create_directories(programFiles + "\\GnuWin32\\bin");
    std::filesystem::copy_file(StandinSession::folder() + "/wget.exe",
                               programFiles + "\\GnuWin32\\bin\\wget.exe");
    EXPECT_EQ(installed.findProgram("wget"), programFiles + "\\GnuWin32\\bin\\wget.exe");
}

} // namespace
} // namespace velmora
