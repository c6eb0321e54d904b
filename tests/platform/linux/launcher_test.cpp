#include "env_guard.h"
#include "platform/linux/linux_platform.h"
#include "standin_log.h"
#include "temp_folder.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {
namespace {

using linuxos::LinuxLauncher;
using testing::pollUntil;
using testing::StandinSession;
using testing::TempFolder;
using testing::waitForStandinRuns;

class LauncherTest : public ::testing::Test {
protected:
    TempFolder scratch;
    StandinSession session{scratch.path() + "standins.log"};
    LinuxLauncher launcher;
};

// A reaper called right after a launch must find the new program under its
// own name: the launch returns only once the program has replaced the forked copy.
TEST_F(LauncherTest, AProgramIsListedUnderItsNameAsSoonAsTheLaunchReturns) {
    // A copy under a name of its own, so that players other tests start meanwhile don't count.
    const std::string name = "player" + std::to_string(::getpid());
    const std::string program = scratch.path() + name;
    std::filesystem::copy_file(StandinSession::folder() + "/vlc", program);
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    linuxos::LinuxProcesses processes;
    for (int round = 0; round < 20; ++round) {
        launcher.launch(program, "-I dummy x.m3u", {});
        std::vector<std::uint32_t> started;
        for (const auto& entry : processes.list())
            if (entry.image == name)
                started.push_back(entry.pid);
        EXPECT_EQ(started.size(), 1u) << "round " << round;
        for (auto pid : started)
            processes.terminate(pid);
        // The terminated copy must be gone before the next round counts again.
        pollUntil(
            [&] {
                for (const auto& entry : processes.list())
                    if (entry.image == name)
                        return false;
                return true;
            },
            std::chrono::seconds(5), std::chrono::milliseconds(10));
    }
}

// A session of its own: no terminal or signal of ours reaches it.
TEST_F(LauncherTest, TheProgramRunsDetachedInASessionOfItsOwn) {
    launcher.launch("wget", "x", "");
    const auto runs = waitForStandinRuns(session.logFile(), 1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_GT(runs[0].sid, 0);
    EXPECT_NE(runs[0].sid, getsid(0));
    EXPECT_EQ(runs[0].sid, runs[0].pid);
    EXPECT_EQ(runs[0].stdinTarget, "/dev/null");
}

TEST_F(LauncherTest, SpawningAMissingProgramGivesNoProcess) {
    EXPECT_EQ(linuxos::spawnDetached("velmora-no-such-program", {}, {}), 0);
    EXPECT_EQ(linuxos::spawnDetached("vlc", {}, scratch.path() + "missing folder"), 0);
}

TEST_F(LauncherTest, ShellOpenHandsTheWholeTargetToXdgOpen) {
    // A recording xdg-open in front of the real one.
    const std::string bin = scratch.path() + "bin";
    std::filesystem::create_directory(bin);
    const std::string record = scratch.path() + "opened";
    {
        std::ofstream script(bin + "/xdg-open");
        script << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" << record << ".part'\nmv '" << record
               << ".part' '" << record << "'\n";
    }
    ::chmod((bin + "/xdg-open").c_str(), 0755);
    testing::EnvGuard path("PATH", bin + ":" + std::getenv("PATH"));
    launcher.shellOpen("http://example.test/a page?x=\"1\" 'y'");
    pollUntil([&] { return std::filesystem::exists(record); }, std::chrono::seconds(10));
    std::ifstream in(record);
    std::string got((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(got, "1|http://example.test/a page?x=\"1\" 'y'|");
}

TEST_F(LauncherTest, FindProgramTakesOnlyExecutableFiles) {
    std::ofstream(scratch.path() + "plain") << "not a program";
    EXPECT_EQ(launcher.findProgram(scratch.path() + "plain"), "");
    ::chmod((scratch.path() + "plain").c_str(), 0755);
    EXPECT_EQ(launcher.findProgram(scratch.path() + "plain"), scratch.path() + "plain");
}

} // namespace
} // namespace velmora
