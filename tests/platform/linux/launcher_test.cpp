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

    std::string currentFolder() const { return std::filesystem::current_path().string(); }
};

TEST_F(LauncherTest, TheProgramReceivesTheArgumentsOfTheSplitParameterString) {
    std::filesystem::create_directory(scratch.path() + "work folder");
    struct Case {
        std::string parameters;
        std::vector<std::string> args;
    };
    const std::vector<Case> cases = {
        {"-I dummy /tmp/my temp/lst.m3u", {"-I", "dummy", "/tmp/my", "temp/lst.m3u"}},
        {"\"http://10.0.0.5:31339/0,0x0001\" ' -O Record/n.ts",
         {"http://10.0.0.5:31339/0,0x0001", "'", "-O", "Record/n.ts"}},
        {"\"a path/with blanks\" \"\" x\\\"y", {"a path/with blanks", "", "x\"y"}},
        {"", {}},
    };
    for (const auto& c : cases)
        launcher.launch("vlc", c.parameters, scratch.path() + "work folder");
    const auto runs = waitForStandinRuns(session.logFile(), cases.size());
    ASSERT_EQ(runs.size(), cases.size());
    // The starts may log in any order; match them by their arguments.
    for (const auto& c : cases) {
        const auto run = std::find_if(runs.begin(), runs.end(), [&](auto& r) { return r.args == c.args; });
        ASSERT_NE(run, runs.end()) << c.parameters;
        EXPECT_EQ(run->program, "vlc");
        EXPECT_EQ(run->cwd, scratch.path() + "work folder");
    }
}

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

TEST_F(LauncherTest, TheProgramRunsDetachedInOurFolderWhenNoneIsGiven) {
    launcher.launch("wget", "x", "");
    const auto runs = waitForStandinRuns(session.logFile(), 1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].program, "wget");
    EXPECT_EQ(runs[0].cwd, currentFolder());
    // A session of its own: no terminal or signal of ours reaches it.
    EXPECT_GT(runs[0].sid, 0);
    EXPECT_NE(runs[0].sid, getsid(0));
    EXPECT_EQ(runs[0].sid, runs[0].pid);
    EXPECT_EQ(runs[0].stdinTarget, "/dev/null");
}

TEST_F(LauncherTest, AStartThatCannotHappenIsSilentAndGivesNoProcess) {
    EXPECT_EQ(launcher.launch("velmora-no-such-program", "a b", ""), 0);
    EXPECT_EQ(launcher.launch("vlc", "a", scratch.path() + "missing folder"), 0);
    launcher.startInstance(scratch.path() + "missing program");
    EXPECT_EQ(linuxos::spawnDetached("velmora-no-such-program", {}, {}), 0);
    // A start that does happen afterwards is the only one in the log, and gives its process.
    const int pid = launcher.launch("vlc", "last", "");
    const auto runs = waitForStandinRuns(session.logFile(), 1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].args, std::vector<std::string>{"last"});
    EXPECT_EQ(runs[0].pid, pid);
}

TEST_F(LauncherTest, StartInstanceRunsTheExecutableWithoutArguments) {
    launcher.startInstance(StandinSession::folder() + "/vlc");
    const auto runs = waitForStandinRuns(session.logFile(), 1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(runs[0].args.empty());
    EXPECT_EQ(runs[0].cwd, currentFolder());
}

TEST_F(LauncherTest, ARelativeProgramPathMeansOurFolderEvenWhenTheProgramStartsElsewhere) {
    const auto relative = std::filesystem::relative(StandinSession::folder() + "/wget").string();
    ASSERT_NE(relative.find('/'), std::string::npos);
    launcher.launch(relative, "r", scratch.path());
    const auto runs = waitForStandinRuns(session.logFile(), 1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].cwd + "/", scratch.path());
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

TEST_F(LauncherTest, FindProgramLooksOnAbsolutePathFoldersOnly) {
    EXPECT_EQ(launcher.findProgram("vlc"), StandinSession::folder() + "/vlc");
    EXPECT_EQ(launcher.findProgram("velmora-no-such-program"), "");
    EXPECT_EQ(launcher.findProgram(""), "");

    // A path is taken as it is when it names an executable file.
    std::ofstream(scratch.path() + "plain") << "not a program";
    EXPECT_EQ(launcher.findProgram(scratch.path() + "plain"), "");
    EXPECT_EQ(launcher.findProgram(StandinSession::folder() + "/wget"), StandinSession::folder() + "/wget");

    // A relative PATH folder depends on where we are: ignored.
    const auto relative = std::filesystem::relative(StandinSession::folder()).string();
    testing::EnvGuard path("PATH", relative + "::" + scratch.path());
    EXPECT_EQ(launcher.findProgram("vlc"), "");
}

} // namespace
} // namespace velmora
