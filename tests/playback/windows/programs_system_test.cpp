// The reaper and the launches of the two programs on Windows' real processes.
#include "fake_platform.h"
#include "platform/windows/windows_platform.h"
#include "playback/programs.h"
#include "standin_log.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace velmora {
namespace {

using testing::FakePlatform;
using testing::StandinSession;
using testing::TempFolder;
using testing::waitForStandinRuns;

// The real process list and termination, narrowed to the processes a test
// started, so that programs of the same name elsewhere on the machine are left alone.
class OwnProcesses : public Processes {
public:
    std::vector<std::uint32_t> mine;
    std::vector<ProcessEntry> list() const override {
        auto all = m_system.list();
        std::erase_if(all, [&](const ProcessEntry& e) {
            return std::find(mine.begin(), mine.end(), e.pid) == mine.end();
        });
        return all;
    }
    bool terminate(std::uint32_t pid) override { return m_system.terminate(pid); }

private:
    windowsos::WindowsProcesses m_system;
};

TEST(ReaperOnRealProcesses, TerminatesACopyOfAProgramRunningUnderThePlayersImageName) {
    EXPECT_EQ(kPlayerImage, "vlc.exe");
    EXPECT_EQ(kRecorderImageAtClose, "Wget.exe");
    TempFolder scratch;
    StandinSession session(scratch.path() + "log");
    // Another program copied to a file named "vlc.exe", away from PATH.
    std::filesystem::create_directory(scratch.path() + "elsewhere");
    std::filesystem::copy_file(StandinSession::folder() + "/wget.exe", scratch.path() + "elsewhere\\vlc.exe");
    windowsos::WindowsLauncher launcher;
    launcher.launch(scratch.path() + "elsewhere\\vlc.exe", "copy", "");
    launcher.launch("wget", "recorder", "");
    const auto runs = waitForStandinRuns(session.logFile(), 2);
    ASSERT_EQ(runs.size(), 2u);
    OwnProcesses processes;
    for (const auto& run : runs)
        processes.mine.push_back(static_cast<std::uint32_t>(run.pid));
    const auto copy =
        std::find_if(runs.begin(), runs.end(), [](auto& r) { return r.args[0] == "copy"; })->pid;
    const auto recorder =
        std::find_if(runs.begin(), runs.end(), [](auto& r) { return r.args[0] == "recorder"; })->pid;

    EXPECT_TRUE(reapProcesses(processes, kPlayerImage));
    EXPECT_TRUE(testing::waitForProcessEnd(copy));
    EXPECT_FALSE(testing::processEnded(recorder));

    EXPECT_FALSE(reapProcesses(processes, kSecondPlayerImage));
    EXPECT_TRUE(reapProcesses(processes, kRecorderImageAtClose));
    EXPECT_TRUE(testing::waitForProcessEnd(recorder));
    // Both gone: nothing matches any more.
    EXPECT_FALSE(reapProcesses(processes, kPlayerImage));
}

class Launches : public ::testing::Test {
protected:
    TempFolder scratch;
    StandinSession session{scratch.path() + "standins.log"};
    FakePlatform fake;
    windowsos::WindowsLauncher launcher;
    Platform platform{fake.folders, fake.platform.files,    fake.processes,
                      launcher,     fake.playerLibrary,     fake.clock,
                      fake.sound,   fake.desktopBackground, fake.mediaControls};

    void SetUp() override {
        fake.folders.exe = scratch.path() + "exe folder\\";
        std::filesystem::create_directories(fake.folders.exe + "Record");
    }
};

TEST_F(Launches, LivePlayerGetsTheDummyInterfaceAndTheUnquotedPlaylistPath) {
    launchPlayer(platform, livePlayerParameters("C:\\a temp\\"), "");
    const auto runs = waitForStandinRuns(session.logFile(), 1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].program, "vlc");
    EXPECT_EQ(runs[0].args, (std::vector<std::string>{"-I", "dummy", "C:\\a", "temp\\lst.m3u"}));
    EXPECT_TRUE(std::filesystem::equivalent(runs[0].cwd, std::filesystem::current_path()));
}

TEST_F(Launches, RecorderWritesIntoTheRecordFolderOfTheExeFolderAndThePlayerFollowsIt) {
    launchRecorder(platform, "\"http://127.0.0.1:1/stream\r\n\" ' -O Record/ZDF 2010-04-21 21-05-09.ts");
    const auto first = waitForStandinRuns(session.logFile(), 1);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].program, "wget");
    EXPECT_EQ(first[0].args, (std::vector<std::string>{"http://127.0.0.1:1/stream\r\n", "'", "-O",
                                                       "Record/ZDF", "2010-04-21", "21-05-09.ts"}));
    EXPECT_EQ(first[0].cwd + "\\", fake.folders.exe);
    EXPECT_TRUE(std::filesystem::exists(fake.folders.exe + "Record\\ZDF"));

    launchPlayer(platform, recordingPlayerParameters("one.ts"), fake.folders.exe);
    const auto runs = waitForStandinRuns(session.logFile(), 2);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].args, (std::vector<std::string>{"-I", "dummy", "Record/one.ts"}));
    EXPECT_EQ(runs[1].cwd + "\\", fake.folders.exe);
}

} // namespace
} // namespace velmora
