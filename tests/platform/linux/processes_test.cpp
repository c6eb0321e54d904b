#include "platform/linux/linux_platform.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace velmora {

// Found by argument lookup, so beside ProcessEntry.
inline bool operator==(const ProcessEntry& a, const ProcessEntry& b) {
    return a.pid == b.pid && a.image == b.image;
}

inline void PrintTo(const ProcessEntry& e, std::ostream* os) {
    *os << e.pid << ":" << e.image;
}

namespace {

using linuxos::LinuxProcesses;
using testing::TempFolder;

// A /proc look-alike with the kinds of entries the system shows.
class ProcFixture : public ::testing::Test {
protected:
    TempFolder root;
    void process(const std::string& pid, const char* exe, const char* comm, const char* stat = nullptr) {
        const std::string folder = root.path() + pid;
        std::filesystem::create_directory(folder);
        if (exe)
            std::filesystem::create_symlink(exe, folder + "/exe");
        if (comm)
            std::ofstream(folder + "/comm") << comm;
        if (stat)
            std::ofstream(folder + "/stat") << stat;
    }
};

TEST_F(ProcFixture, ImageNamesComeFromTheProgramLinkOrTheCommandName) {
    const std::string longName(300, 'v');
    process("101", "/usr/bin/vlc", "vlc\n", "101 (vlc) S 1 101");
    process("102", "/opt/player/vlc (deleted)", "vlc\n");
    process("103", nullptr, "Wget\n");                   // link not readable: the command name
    process("104", nullptr, nullptr);                    // nothing readable: left out
    process("105", ("/x/" + longName).c_str(), nullptr); // longer than any Windows name
    process("106", nullptr, "vlc\n", "106 (vlc) Z 1");   // ended: no program link, waits to be collected
    process("107", nullptr, "kworker/0:1\n");
    process("108", "/usr/bin/tricky", nullptr, "108 (a) Z (b) S 1"); // ')' inside the command name
    process("109", nullptr, nullptr);
    std::filesystem::create_directory(root.path() + "109/comm"); // present but not readable as a file
    process("abc", "/usr/bin/vlc", nullptr);
    process("0", "/usr/bin/vlc", nullptr);
    process("99999999999", "/usr/bin/vlc", nullptr);
    std::filesystem::create_directory_symlink(root.path() + "101", root.path() + "self");

    auto list = LinuxProcesses(root.path()).list();
    std::sort(list.begin(), list.end(), [](auto& a, auto& b) { return a.pid < b.pid; });
    const std::vector<ProcessEntry> expected = {{101, "vlc"},    {102, "vlc"},         {103, "Wget"},
                                                {105, longName}, {107, "kworker/0:1"}, {108, "tricky"}};
    EXPECT_EQ(list, expected);
}

TEST(Processes, AMissingProcRootGivesAnEmptyList) {
    EXPECT_TRUE(LinuxProcesses("/nonexistent/proc").list().empty());
}

// A child of ours that has ended and been collected no longer exists.
TEST(Processes, TerminateFailsForAChildThatHasEndedAndBeenCollected) {
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    ASSERT_GT(child, 0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    EXPECT_FALSE(LinuxProcesses().terminate(static_cast<std::uint32_t>(child)));
}

// Only our own user's processes are ended: root ends only root's. As root
// the other user is "nobody"; otherwise any process of another user (the
// first process is root's) stands for one.
TEST(Processes, TerminateLeavesAnotherUsersProcessesAlone) {
    LinuxProcesses processes;
    if (::geteuid() != 0) {
        EXPECT_FALSE(processes.terminate(1));
        return;
    }
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t other = fork();
    if (other == 0) {
        close(ready[0]);
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(2);
        const char one = 1;
        (void)!write(ready[1], &one, 1);
        pause();
        _exit(0);
    }
    ASSERT_GT(other, 0);
    close(ready[1]);
    char one = 0;
    ASSERT_EQ(read(ready[0], &one, 1), 1); // it runs as the other user now
    close(ready[0]);

    EXPECT_FALSE(processes.terminate(static_cast<std::uint32_t>(other)));
    // Listed all the same, and still running a while later.
    const auto list = processes.list();
    EXPECT_TRUE(std::any_of(list.begin(), list.end(), [&](const ProcessEntry& e) {
        return e.pid == static_cast<std::uint32_t>(other);
    }));
    usleep(200 * 1000);
    EXPECT_EQ(waitpid(other, nullptr, WNOHANG), 0);

    kill(other, SIGKILL);
    waitpid(other, nullptr, 0);
}

TEST(Processes, TerminateNeverAddressesAProcessGroup) {
    // In a child that leads a group of its own, so that a signal to "the own
    // group" (process id 0) would end only that child.
    const pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        const bool accepted = LinuxProcesses().terminate(0);
        _exit(accepted ? 1 : 0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child was signalled";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
} // namespace velmora
