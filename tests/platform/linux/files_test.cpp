#include "platform/failure.h"
#include "platform/linux/linux_platform.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <ios>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velmora {
namespace {

using linuxos::LinuxFiles;

// The cases every system shares are in files_contract_test.cpp.
using testing::TempFolder;

class FilesTest : public ::testing::Test {
protected:
    TempFolder scratch;
    LinuxFiles files;
    std::string at(const std::string& name) const { return scratch.path() + name; }
};

TEST_F(FilesTest, TheFreeSpaceOfAMissingFolderIsUnknown) {
    EXPECT_FALSE(files.freeSpace(at("missing/")).has_value());
}

// The room a copy is checked against: what the file system gives this user,
// and nothing for a folder that is not there.
TEST_F(FilesTest, MoveCrossesFileSystemsWithoutReplacing) {
    // /dev/shm is a file system of its own on most machines.
    struct stat shm {};
    struct stat tmp {};
    if (::stat("/dev/shm", &shm) != 0 || ::stat(scratch.path().c_str(), &tmp) != 0 ||
        shm.st_dev == tmp.st_dev)
        GTEST_SKIP() << "no second file system to move to";
    const TempFolder shared("/dev/shm");
    const std::string& other = shared.path();
    files.writeFile(at("a"), "moved");
    files.writeFile(other + "taken", "kept");
    EXPECT_FALSE(files.moveFile(at("a"), other + "taken"));
    EXPECT_EQ(files.readFile(other + "taken"), "kept");
    EXPECT_TRUE(files.fileExists(at("a")));
    EXPECT_TRUE(files.moveFile(at("a"), other + "b"));
    EXPECT_EQ(files.readFile(other + "b"), "moved");
    EXPECT_FALSE(files.fileExists(at("a")));
}

TEST_F(FilesTest, MakeExecutableAddsRunningForAllAndKeepsTheRest) {
    struct Case {
        mode_t before;
        mode_t after;
    };
    for (const Case& c : {Case{0600, 0711}, Case{0640, 0751}, Case{0755, 0755}, Case{04600, 04711}}) {
        files.writeFile(at("program"), "#!/bin/sh\n");
        ASSERT_EQ(::chmod(at("program").c_str(), c.before), 0);
        EXPECT_TRUE(files.makeExecutable(at("program")));
        struct stat st {};
        ASSERT_EQ(::stat(at("program").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.after) << std::oct << c.before;
    }
    EXPECT_FALSE(files.makeExecutable(at("missing")));
}

// The name always names a whole file: the new one takes it in one step, the
// old one goes on under the backup name, and nothing else is left beside it.
// A folder that cannot take the new file leaves everything as it was.
TEST_F(FilesTest, ReplaceFilePutsTheNewFileInPlaceInOneStep) {
    files.writeFile(at("program"), "old program");
    ::chmod(at("program").c_str(), 0700);
    files.writeFile(at("program.bak"), "an earlier backup");
    files.replaceFile(at("program"), "new program", at("program.bak"), true);
    EXPECT_EQ(files.readFile(at("program")), "new program");
    EXPECT_EQ(files.readFile(at("program.bak")), "old program");
    struct stat st {};
    ASSERT_EQ(::stat(at("program").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0711u); // its old mode, runnable by all who may read it

    // Without a backup name, and where there was no file yet.
    files.replaceFile(at("installer"), "installer", std::string(), false);
    EXPECT_EQ(files.readFile(at("installer")), "installer");
    std::vector<std::string> names;
    for (const FolderEntry& e : files.listFolder(scratch.path()))
        if (e.name != "." && e.name != "..")
            names.push_back(e.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"installer", "program", "program.bak"}));

    if (::geteuid() != 0) {
        ::chmod(scratch.path().c_str(), 0500);
        EXPECT_THROW(files.replaceFile(at("program"), "newer", at("program.bak"), true), IoFailure);
        ::chmod(scratch.path().c_str(), 0700);
        EXPECT_EQ(files.readFile(at("program")), "new program");
    }
    EXPECT_THROW(files.replaceFile(at("no/such/program"), "x", std::string(), true), IoFailure);
}

// Creating a new file never touches one that is there; a folder in its
// place is a failure.
TEST_F(FilesTest, CreateNewFileLeavesAnExistingFileAlone) {
    EXPECT_TRUE(files.createNewFile(at("list")));
    EXPECT_EQ(files.readFile(at("list")), "");
    files.writeFile(at("list"), "entries");
    EXPECT_FALSE(files.createNewFile(at("list")));
    EXPECT_EQ(files.readFile(at("list")), "entries");
    files.createFolder(at("dir"));
    EXPECT_THROW(files.createNewFile(at("dir")), IoFailure);
    EXPECT_THROW(files.createNewFile(at("no/such/list")), IoFailure);
}

} // namespace
} // namespace velmora
