// The reaper and the launches of the two programs on Linux's real processes.
#include "fake_platform.h"
#include "loopback_server.h"
#include "platform/linux/linux_platform.h"
#include "playback/programs.h"
#include "standin_log.h"
#include "temp_folder.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace velmora {
namespace {

using testing::FakePlatform;
using testing::LoopbackServer;
using testing::Peer;
using testing::pollUntil;
using testing::readBytes;
using testing::StandinSession;
using testing::TempFolder;
using testing::waitForStandinRuns;

// ---- The reaper on real processes ----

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
    linuxos::LinuxProcesses m_system;
};

TEST(ReaperOnRealProcesses, TerminatesACopyOfAProgramRunningUnderThePlayersName) {
    TempFolder scratch;
    StandinSession session(scratch.path() + "log");
    // Any program copied to a file named "vlc", away from PATH.
    std::filesystem::create_directory(scratch.path() + "elsewhere");
    std::filesystem::copy_file(StandinSession::folder() + "/wget", scratch.path() + "elsewhere/vlc");
    OwnProcesses processes;
    const int copy = linuxos::spawnDetached(scratch.path() + "elsewhere/vlc", {}, {});
    const int recorder = linuxos::spawnDetached("wget", {}, {});
    ASSERT_GT(copy, 0);
    ASSERT_GT(recorder, 0);
    processes.mine = {static_cast<std::uint32_t>(copy), static_cast<std::uint32_t>(recorder)};
    ASSERT_EQ(waitForStandinRuns(session.logFile(), 2).size(), 2u);

    EXPECT_TRUE(reapProcesses(processes, kPlayerImage));
    EXPECT_TRUE(testing::waitForProcessEnd(copy));
    EXPECT_FALSE(testing::processEnded(recorder));

    EXPECT_FALSE(reapProcesses(processes, kSecondPlayerImage));
    EXPECT_TRUE(reapProcesses(processes, kRecorderImageAtClose));
    EXPECT_TRUE(testing::waitForProcessEnd(recorder));
}

// The list as it was taken, termination on the real system.
class Snapshot : public Processes {
public:
    std::vector<ProcessEntry> taken;
    std::vector<ProcessEntry> list() const override { return taken; }
    bool terminate(std::uint32_t pid) override { return m_system.terminate(pid); }

private:
    linuxos::LinuxProcesses m_system;
};

// An ended process stays listed until its parent collects it; wait for that too.
bool waitForEntryToGo(int pid) {
    const std::string entry = "/proc/" + std::to_string(pid);
    return pollUntil([&] { return !std::filesystem::exists(entry); }, std::chrono::seconds(10));
}

TEST(ReaperOnRealProcesses, GoesOnWhenAListedProcessHasEndedBeforeItsTurn) {
    TempFolder scratch;
    StandinSession session(scratch.path() + "log");
    const int gone = linuxos::spawnDetached("vlc", {"gone"}, {});
    const int live = linuxos::spawnDetached("vlc", {"live"}, {});
    ASSERT_GT(gone, 0);
    ASSERT_GT(live, 0);
    ASSERT_EQ(waitForStandinRuns(session.logFile(), 2).size(), 2u);
    Snapshot processes;
    processes.taken = {{static_cast<std::uint32_t>(gone), "vlc"}, {static_cast<std::uint32_t>(live), "vlc"}};

    // The first one ends after the list was taken: its request fails, the next one is still made.
    ASSERT_TRUE(processes.terminate(static_cast<std::uint32_t>(gone)));
    ASSERT_TRUE(waitForEntryToGo(gone));
    EXPECT_TRUE(reapProcesses(processes, kPlayerImage));
    EXPECT_TRUE(testing::waitForProcessEnd(live));

    // Both gone now: every request fails, and so does the reap.
    ASSERT_TRUE(waitForEntryToGo(live));
    EXPECT_FALSE(reapProcesses(processes, kPlayerImage));
}

// ---- Launching the two programs ----

class Launches : public ::testing::Test {
protected:
    TempFolder scratch;
    StandinSession session{scratch.path() + "standins.log"};
    FakePlatform fake;
    linuxos::LinuxLauncher launcher;
    Platform platform{fake.folders, fake.platform.files,    fake.processes,
                      launcher,     fake.playerLibrary,     fake.clock,
                      fake.sound,   fake.desktopBackground, fake.mediaControls};

    void SetUp() override {
        fake.folders.exe = scratch.path() + "exe folder/";
        std::filesystem::create_directories(fake.folders.exe + "Record");
    }
};

TEST_F(Launches, LivePlayerGetsTheDummyInterfaceAndTheUnquotedPlaylistPath) {
    const int pid = launchPlayer(platform, livePlayerParameters("/tmp/a temp/"), "");
    const auto runs = waitForStandinRuns(session.logFile(), 1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].program, "vlc");
    EXPECT_EQ(pid, runs[0].pid) << "the player's own process id";
    EXPECT_EQ(runs[0].args, (std::vector<std::string>{"-I", "dummy", "/tmp/a", "temp/lst.m3u"}));
    EXPECT_EQ(runs[0].cwd, std::filesystem::current_path().string());
}

TEST_F(Launches, RecorderWritesIntoTheRecordFolderOfTheExeFolderAndThePlayerFollowsIt) {
    const std::string name = "ZDF 2010-04-21 21-05-09.ts";
    launchRecorder(platform, "\"http://127.0.0.1:1/stream\r\n\" ' -O Record/" + name);
    const auto first = waitForStandinRuns(session.logFile(), 1);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].program, "wget");
    EXPECT_EQ(first[0].args, (std::vector<std::string>{"http://127.0.0.1:1/stream\r\n", "'", "-O",
                                                       "Record/ZDF", "2010-04-21", "21-05-09.ts"}));
    EXPECT_EQ(first[0].cwd + "/", fake.folders.exe);
    EXPECT_TRUE(std::filesystem::exists(fake.folders.exe + "Record/ZDF"));

    launchPlayer(platform, recordingPlayerParameters("one.ts"), fake.folders.exe);
    const auto runs = waitForStandinRuns(session.logFile(), 2);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].args, (std::vector<std::string>{"-I", "dummy", "Record/one.ts"}));
    EXPECT_EQ(runs[1].cwd + "/", fake.folders.exe);
}

// A live stream on loopback: answers one request and keeps sending nothing more
// until the test ends, as the receiver's stream never ends by itself.
class LoopbackStream {
public:
    explicit LoopbackStream(std::string payload)
        : m_payload(std::move(payload)) {}
    int port() const { return m_server.port(); }
    std::string request() const {
        const auto requests = m_server.requests();
        return requests.empty() ? std::string() : requests.front();
    }

private:
    std::string m_payload;
    LoopbackServer m_server{[this](Peer& peer, int) {
        if (peer.readRequest().empty())
            return;
        peer.send("HTTP/1.0 200 OK\r\nContent-Type: video/mpeg\r\n\r\n" + m_payload);
        peer.waitForClose();
    }};
};

TEST_F(Launches, RecorderCopiesTheStreamIntoTheFileNamedAfterO) {
    const std::string payload("\x47\x40\x11\x10 transport stream bytes\0\xff", 30);
    LoopbackStream stream(payload);
    ASSERT_GT(stream.port(), 0);
    launchRecorder(platform, "\"http://127.0.0.1:" + std::to_string(stream.port()) +
                                 "/1:0:1:6D66:437:1:C00000:0:0:0:\r\n\" ' -O Record/live.ts");

    const std::string file = fake.folders.exe + "Record/live.ts";
    std::string content;
    pollUntil([&] { return (content = readBytes(file)) == payload; }, std::chrono::seconds(10));
    EXPECT_EQ(content, payload);
    EXPECT_EQ(stream.request().rfind("GET /1:0:1:6D66:437:1:C00000:0:0:0: HTTP/1.0\r\n", 0), 0u)
        << stream.request();
}

} // namespace
} // namespace velmora
