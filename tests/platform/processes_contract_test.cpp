// What every system's process list and termination do alike, against the
// processes service of the system the tests run on.
#include "platform/platform.h"
#include "platform/processes.h"
#include "standin_log.h"
#include "temp_folder.h"
#include "wait.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace velmora {
namespace {

using testing::StandinSession;
using testing::TempFolder;

#ifdef _WIN32
const std::string kExe = ".exe";
std::uint32_t ourProcessId() {
    return ::GetCurrentProcessId();
}
#else
const std::string kExe;
std::uint32_t ourProcessId() {
    return static_cast<std::uint32_t>(::getpid());
}
#endif

class ProcessesContract : public ::testing::Test {
protected:
    Processes& processes = systemPlatform().processes;

    std::vector<std::uint32_t> pidsOf(const std::string& image) const {
        std::vector<std::uint32_t> pids;
        for (const auto& entry : processes.list())
            if (entry.image == image)
                pids.push_back(entry.pid);
        return pids;
    }
};

TEST_F(ProcessesContract, OurOwnProcessIsListedUnderTheImageNameOfItsProgram) {
    const auto list = processes.list();
    const auto self =
        std::find_if(list.begin(), list.end(), [](const ProcessEntry& e) { return e.pid == ourProcessId(); });
    ASSERT_NE(self, list.end());
    EXPECT_EQ(self->image, "platform_tests" + kExe);
    EXPECT_GT(list.size(), 1u);
    EXPECT_EQ(imageNameOf("vlc"), "vlc" + kExe);
}

TEST_F(ProcessesContract, ALaunchedCopyOfAProgramIsFoundByItsNameAndTerminated) {
    TempFolder scratch;
    StandinSession session(scratch.path() + "log");
    // A copy under a name of its own, so that programs other tests start meanwhile don't count.
    const std::string name = "player" + std::to_string(ourProcessId()) + kExe;
    std::filesystem::copy_file(StandinSession::folder() + "/vlc" + kExe, scratch.path() + name);
    std::filesystem::permissions(scratch.path() + name, std::filesystem::perms::owner_all);

    systemPlatform().launcher.launch(scratch.path() + name, "-I dummy x.m3u", "");
    // The start is listed once the launch has returned.
    const auto started = pidsOf(name);
    ASSERT_EQ(started.size(), 1u);
    ASSERT_EQ(testing::waitForStandinRuns(session.logFile(), 1).size(), 1u);

    EXPECT_TRUE(processes.terminate(started[0]));
    EXPECT_TRUE(testing::pollUntil([&] { return pidsOf(name).empty(); }, std::chrono::seconds(10),
                                   std::chrono::milliseconds(20)));
    EXPECT_TRUE(testing::processEnded(static_cast<int>(started[0])));
}

// Neither "no process" nor a number past every process id addresses anything
// (on Linux, as a pid_t, they would name process groups).
TEST_F(ProcessesContract, TerminateRefusesProcessesThatDoNotExist) {
    EXPECT_FALSE(processes.terminate(0));
    EXPECT_FALSE(processes.terminate(0xFFFFFFF0u));
}

} // namespace
} // namespace velmora
