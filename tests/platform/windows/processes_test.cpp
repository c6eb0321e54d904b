#define WIN32_LEAN_AND_MEAN
#include "platform/windows/windows_platform.h"
#include "standin_log.h"
#include "temp_folder.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

namespace velmora {
namespace {

using testing::pollUntil;
using testing::StandinSession;
using testing::TempFolder;
using windowsos::WindowsLauncher;
using windowsos::WindowsProcesses;

std::vector<std::uint32_t> pidsOf(const std::string& image) {
    std::vector<std::uint32_t> pids;
    for (const auto& entry : WindowsProcesses().list())
        if (entry.image == image)
            pids.push_back(entry.pid);
    return pids;
}

TEST(Processes, OurOwnProcessIsListedUnderItsImageName) {
    const auto list = WindowsProcesses().list();
    const auto self = std::find_if(list.begin(), list.end(),
                                   [](const ProcessEntry& e) { return e.pid == ::GetCurrentProcessId(); });
    ASSERT_NE(self, list.end());
    EXPECT_EQ(self->image, "platform_tests.exe");
    EXPECT_GT(list.size(), 1u);
    EXPECT_EQ(imageNameOf("vlc"), "vlc.exe");
}

TEST(Processes, ALaunchedCopyOfAProgramIsFoundByItsNameAndTerminated) {
    TempFolder scratch;
    StandinSession session(scratch.path() + "log");
    // A copy under a name of its own, so that programs other tests start meanwhile don't count.
    const std::string name = "player" + std::to_string(::GetCurrentProcessId()) + ".exe";
    std::filesystem::copy_file(StandinSession::folder() + "/vlc.exe", scratch.path() + name);

    WindowsLauncher().launch(scratch.path() + name, "-I dummy x.m3u", "");
    // The start is listed once the launch has returned.
    const auto started = pidsOf(name);
    ASSERT_EQ(started.size(), 1u);
    ASSERT_EQ(testing::waitForStandinRuns(session.logFile(), 1).size(), 1u);

    WindowsProcesses processes;
    EXPECT_TRUE(processes.terminate(started[0]));
    EXPECT_TRUE(pollUntil([&] { return pidsOf(name).empty(); }, std::chrono::seconds(10),
                          std::chrono::milliseconds(20)));
    EXPECT_TRUE(testing::processEnded(static_cast<int>(started[0])));
}

TEST(Processes, TerminateRefusesProcessesThatDoNotExist) {
    WindowsProcesses processes;
    EXPECT_FALSE(processes.terminate(0));
    EXPECT_FALSE(processes.terminate(0xFFFFFFF0u));
}

} // namespace
} // namespace velmora
