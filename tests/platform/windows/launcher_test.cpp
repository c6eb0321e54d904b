#include "env_guard.h"
#include "platform/windows/windows_platform.h"
#include "standin_log.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// The parameter string reaches the program as it is, and the program's own C
// runtime splits it exactly as splitCommandLine does on Linux.
TEST_F(LauncherTest, TheProgramGetsTheParameterStringAsItIsAndSplitsItAsWeDo) {
    const std::string work = scratch.path() + "work folder";
    std::filesystem::create_directory(work);
    const std::vector<std::string> parameters = {
        "-I dummy C:\\my temp\\lst.m3u",
        "\"http://10.0.0.5:31339/0,0x0001\" ' -O Record/n 1.ts",
        "\"a path\\with blanks\" \"\" x\\\"y",
        "a\\\\\"b c\" \"end\\\\\"",
        "\"a\"\"b\" c",
        "\"open to the end",
    };
    for (const auto& p : parameters)
        launcher.launch("vlc", p, work);
    const auto runs = waitForStandinRuns(session.logFile(), parameters.size());
    ASSERT_EQ(runs.size(), parameters.size());
    for (const auto& p : parameters) {
        const auto run = std::find_if(runs.begin(), runs.end(), [&](auto& r) {
            return r.commandLine.size() >= p.size() &&
                   r.commandLine.compare(r.commandLine.size() - p.size(), p.size(), p) == 0;
        });
        ASSERT_NE(run, runs.end()) << "no program got " << p;
        EXPECT_EQ(run->program, "vlc");
        EXPECT_EQ(run->args, splitCommandLine(p)) << p;
        EXPECT_EQ(run->cwd, work);
    }
}

TEST_F(LauncherTest, WithoutAWorkingFolderTheProgramRunsInOurs) {
    launcher.launch("wget", "x", "");
    const auto runs = waitForStandinRuns(session.logFile(), 1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].program, "wget");
    EXPECT_TRUE(std::filesystem::equivalent(runs[0].cwd, std::filesystem::current_path())) << runs[0].cwd;
}

TEST_F(LauncherTest, StartInstanceGivesTheFullPathAsTheWholeCommandLine) {
    const std::string program = StandinSession::folder() + "\\vlc.exe";
    launcher.startInstance(program);
    const auto runs = waitForStandinRuns(session.logFile(), 1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].commandLine, program);
    EXPECT_TRUE(runs[0].args.empty());
}

TEST_F(LauncherTest, AStartThatCannotHappenIsSilentAndGivesNoProcess) {
    EXPECT_EQ(launcher.launch("velmora-no-such-program", "a b", ""), 0);
    EXPECT_EQ(launcher.launch("vlc", "a", scratch.path() + "missing folder"), 0);
    launcher.startInstance(scratch.path() + "missing program.exe");
    const int pid = launcher.launch("vlc", "last", "");
    const auto runs = waitForStandinRuns(session.logFile(), 2, 3000);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].args, std::vector<std::string>{"last"});
    EXPECT_EQ(runs[0].pid, pid);
}

TEST_F(LauncherTest, FindProgramTakesPathsAsTheyAreAndNamesFromAbsolutePathFolders) {
    const std::string folder = StandinSession::folder();
    EXPECT_EQ(launcher.findProgram("vlc"), folder + "\\vlc.exe");
    EXPECT_EQ(launcher.findProgram("WGET.exe"), folder + "\\WGET.exe");
    EXPECT_EQ(launcher.findProgram("velmora-no-such-program"), "");
    EXPECT_EQ(launcher.findProgram(""), "");

    // A path is taken when it names a file.
    std::ofstream(scratch.path() + "plain.txt") << "not a program";
    EXPECT_EQ(launcher.findProgram(scratch.path() + "plain.txt"), scratch.path() + "plain.txt");
    EXPECT_EQ(launcher.findProgram(scratch.path() + "missing.exe"), "");
    EXPECT_EQ(launcher.findProgram(scratch.path()), "");

    // A relative PATH folder depends on where we are: ignored.
    const auto relative = std::filesystem::relative(folder).string();
    testing::EnvGuard path("PATH", relative + ";;" + scratch.path());
    EXPECT_EQ(launcher.findProgram("vlc"), "");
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
