// What every system's launcher does alike, against the launcher of the system
// the tests run on, with the stand-in programs (vlc, wget) that log each start.
#include "env_guard.h"
#include "platform/launcher.h"
#include "platform/platform.h"
#include "standin_log.h"
#include "temp_folder.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velmora {
namespace {

using testing::StandinRun;
using testing::StandinSession;
using testing::TempFolder;
using testing::waitForStandinRuns;

#ifdef _WIN32
constexpr char kSeparator = '\\';
constexpr char kPathListSeparator = ';';
const std::string kExe = ".exe";
#else
constexpr char kSeparator = '/';
constexpr char kPathListSeparator = ':';
const std::string kExe;
#endif

// Windows hands a program its whole command line, which the program splits
// itself: it ends with the parameter string exactly as given. Linux passes the
// arguments one by one and has no such line.
void expectCommandLineEndsWith([[maybe_unused]] const StandinRun& run,
                               [[maybe_unused]] const std::string& parameters) {
#ifdef _WIN32
    EXPECT_TRUE(run.commandLine.size() >= parameters.size() &&
                run.commandLine.compare(run.commandLine.size() - parameters.size(), parameters.size(),
                                        parameters) == 0)
        << run.commandLine << " does not end with " << parameters;
#endif
}

// The working folder a started program reports is ours: the same text on
// Linux; on Windows the same folder, which the system may spell otherwise.
void expectOurFolder(const std::string& cwd) {
#ifdef _WIN32
    EXPECT_TRUE(std::filesystem::equivalent(cwd, std::filesystem::current_path())) << cwd;
#else
    EXPECT_EQ(cwd, std::filesystem::current_path().string());
#endif
}

class LauncherContract : public ::testing::Test {
protected:
    TempFolder scratch;
    StandinSession session{scratch.path() + "standins.log"};
    Launcher& launcher = systemPlatform().launcher;

    // The stand-in program file of this name.
    static std::string standin(const std::string& name) {
        return StandinSession::folder() + kSeparator + name + kExe;
    }
};

// The program receives the arguments of the parameter string split as Windows
// programs split their command line, however the system passes them.
TEST_F(LauncherContract, TheProgramReceivesTheArgumentsOfTheSplitParameterString) {
    const std::string work = scratch.path() + "work folder";
    std::filesystem::create_directory(work);
    struct Case {
        std::string parameters;
        std::vector<std::string> args;
    };
    const std::vector<Case> cases = {
        {"-I dummy /tmp/my temp/lst.m3u", {"-I", "dummy", "/tmp/my", "temp/lst.m3u"}},
        {"-I dummy C:\\my temp\\lst.m3u", {"-I", "dummy", "C:\\my", "temp\\lst.m3u"}},
        {"\"http://10.0.0.5:31339/0,0x0001\" ' -O Record/n.ts",
         {"http://10.0.0.5:31339/0,0x0001", "'", "-O", "Record/n.ts"}},
        {"\"http://10.0.0.5:31339/0,0x0001\" ' -O Record/n 1.ts",
         {"http://10.0.0.5:31339/0,0x0001", "'", "-O", "Record/n", "1.ts"}},
        {"\"a path/with blanks\" \"\" x\\\"y", {"a path/with blanks", "", "x\"y"}},
        {"\"a path\\with blanks\" \"\" x\\\"y", {"a path\\with blanks", "", "x\"y"}},
        {"a\\\\\"b c\" \"end\\\\\"", {"a\\b c", "end\\"}},
        {"\"a\"\"b\" c", {"a\"b", "c"}},
        {"\"open to the end", {"open to the end"}},
        {"", {}},
    };
    for (const auto& c : cases)
        launcher.launch("vlc", c.parameters, work);
    const auto runs = waitForStandinRuns(session.logFile(), cases.size());
    ASSERT_EQ(runs.size(), cases.size());
    // The starts may log in any order; match them by their arguments.
    for (const auto& c : cases) {
        EXPECT_EQ(splitCommandLine(c.parameters), c.args) << c.parameters;
        const auto run = std::find_if(runs.begin(), runs.end(), [&](auto& r) { return r.args == c.args; });
        ASSERT_NE(run, runs.end()) << "no program got " << c.parameters;
        EXPECT_EQ(run->program, "vlc");
        EXPECT_EQ(run->cwd, work);
        expectCommandLineEndsWith(*run, c.parameters);
    }
}

TEST_F(LauncherContract, WithoutAWorkingFolderTheProgramRunsInOurs) {
    launcher.launch("wget", "x", "");
    const auto runs = waitForStandinRuns(session.logFile(), 1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].program, "wget");
    expectOurFolder(runs[0].cwd);
}

TEST_F(LauncherContract, StartInstanceRunsTheExecutableWithoutArgumentsInOurFolder) {
    launcher.startInstance(standin("vlc"));
    const auto runs = waitForStandinRuns(session.logFile(), 1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].program, "vlc");
    EXPECT_TRUE(runs[0].args.empty());
    expectOurFolder(runs[0].cwd);
}

TEST_F(LauncherContract, AStartThatCannotHappenIsSilentAndGivesNoProcess) {
    EXPECT_EQ(launcher.launch("velmora-no-such-program", "a b", ""), 0);
    EXPECT_EQ(launcher.launch("vlc", "a", scratch.path() + "missing folder"), 0);
    launcher.startInstance(scratch.path() + "missing program" + kExe);
    // A start that does happen afterwards is the only one in the log, and gives its process.
    const int pid = launcher.launch("vlc", "last", "");
    const auto runs = waitForStandinRuns(session.logFile(), 2, 3000);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].args, std::vector<std::string>{"last"});
    EXPECT_EQ(runs[0].pid, pid);
}

TEST_F(LauncherContract, ARelativeProgramPathMeansOurFolderEvenWhenTheProgramStartsElsewhere) {
    const auto relative = std::filesystem::relative(standin("wget")).string();
    ASSERT_NE(relative.find_first_of("/\\"), std::string::npos) << relative;
    launcher.launch(relative, "r", scratch.path());
    const auto runs = waitForStandinRuns(session.logFile(), 1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].program, "wget");
    EXPECT_EQ(runs[0].cwd + kSeparator, scratch.path());
}

// What the receiver link asks of its player and recorder: nothing while the
// program runs, then how it ended; the id of a start that failed (0) is a
// program that has gone.
TEST_F(LauncherContract, ProgramExitIsNothingWhileTheProgramRunsThenItsExitCode) {
    const int running = launcher.launch("vlc", "runs", "");
    ASSERT_GT(running, 0);
    EXPECT_FALSE(launcher.programExit(running).has_value());

    int ended = 0;
    {
        testing::EnvGuard status("VELMORA_STANDIN_EXIT_STATUS", "3");
        ended = launcher.launch("wget", "-O recording.ts", scratch.path());
    }
    ASSERT_GT(ended, 0);
    std::optional<ProgramExit> exit;
    ASSERT_TRUE(testing::pollUntil([&] { return (exit = launcher.programExit(ended)).has_value(); },
                                   std::chrono::seconds(30)));
    EXPECT_EQ(exit->kind, ProgramExit::Kind::Code);
    EXPECT_EQ(exit->value, 3);
    EXPECT_TRUE(std::filesystem::exists(scratch.path() + "recording.ts"));
    EXPECT_FALSE(launcher.programExit(running).has_value()) << "the player still runs";

    const std::optional<ProgramExit> none = launcher.programExit(0);
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(none->kind, ProgramExit::Kind::Unknown);
    EXPECT_EQ(waitForStandinRuns(session.logFile(), 2).size(), 2u);
}

TEST_F(LauncherContract, FindProgramTakesPathsAsTheyAreAndNamesFromAbsolutePathFolders) {
    EXPECT_EQ(launcher.findProgram("vlc"), standin("vlc"));
    EXPECT_EQ(launcher.findProgram("velmora-no-such-program"), "");
    EXPECT_EQ(launcher.findProgram(""), "");

    // A path to a program is taken as it is (written with the system's own
    // separators); one to nothing, or to a folder, is not.
    const std::string wget = std::filesystem::path(standin("wget")).make_preferred().string();
    EXPECT_EQ(launcher.findProgram(wget), wget);
    EXPECT_EQ(launcher.findProgram(scratch.path() + "missing" + kExe), "");
    EXPECT_EQ(launcher.findProgram(scratch.path()), "");
    EXPECT_EQ(launcher.findProgram(scratch.path() + "."), "");

    // A relative PATH folder depends on where we are: ignored.
    const auto relative = std::filesystem::relative(StandinSession::folder()).string();
    testing::EnvGuard path("PATH", relative + kPathListSeparator + kPathListSeparator + scratch.path());
    EXPECT_EQ(launcher.findProgram("vlc"), "");
}

} // namespace
} // namespace velmora
