#include "access.h"
#include "platform/failure.h"
#include "platform/windows/windows_platform.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace velmora {
namespace {

using testing::TempFolder;
using windowsos::WindowsFiles;

// The cases every system shares are in files_contract_test.cpp.

class FilesTest : public ::testing::Test {
protected:
    TempFolder scratch;
    WindowsFiles files;
    std::string at(const std::string& name) const { return scratch.path() + name; }
};

// The room a copy is checked against: what the file system gives this user.
TEST_F(FilesTest, APrivateFileReplacesTheTargetAndOnlyItsOwnerMayOpenIt) {
    files.writeFile(at("lst.m3u"), "old content that is longer");
    files.writePrivateFile(at("lst.m3u"), "http://root:secret@10.0.0.5/video.m3u\r\n");
    EXPECT_EQ(files.readFile(at("lst.m3u")), "http://root:secret@10.0.0.5/video.m3u\r\n");
    files.writePrivateFile(at("fresh.m3u"), "x");
    EXPECT_EQ(files.readFile(at("fresh.m3u")), "x");
    // Nothing of the scratch files stays behind.
    EXPECT_EQ(files.listFolder(scratch.path()).size(), 4u);

    // The user, and none of the groups every user is in.
    EXPECT_TRUE(testing::ownerOnly(at("fresh.m3u")))
        << ::testing::PrintToString(testing::grantedTo(at("fresh.m3u")));
    EXPECT_TRUE(testing::ownerOnly(at("lst.m3u")));

    EXPECT_THROW(files.writePrivateFile(at("no\\such\\folder"), "x"), IoFailure);
}

TEST_F(FilesTest, MakeExecutableHasNothingToMarkButNeedsTheFile) {
    files.writeFile(at("program.exe"), "MZ");
    EXPECT_TRUE(files.makeExecutable(at("program.exe")));
    EXPECT_EQ(files.readFile(at("program.exe")), "MZ");
    EXPECT_FALSE(files.makeExecutable(at("missing.exe")));
}

} // namespace
} // namespace velmora
