// What every system's settings file writer does alike (Linux: our own reader
// and writer; Windows: the system's profile functions).
#include "platform/failure.h"
#include "platform/ini.h"
#include "temp_folder.h"

#ifdef _WIN32
#include "windows/access.h"
#else
#include <sys/stat.h>
#endif

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace velmora {
namespace {

using testing::TempFolder;

// Only the file's owner may read it: mode 0600 on Linux, an access list that
// lets in the user and none of the groups every user belongs to on Windows.
::testing::AssertionResult ownerOnly(const std::string& path) {
#ifdef _WIN32
    if (testing::ownerOnly(path))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "granted to " << ::testing::PrintToString(testing::grantedTo(path));
#else
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return ::testing::AssertionFailure() << "no file " << path;
    if ((st.st_mode & 0777) == 0600)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "mode " << std::oct << (st.st_mode & 0777);
#endif
}

class IniFileContract : public ::testing::Test {
protected:
    TempFolder folder;

    static std::string readBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void writeBytes(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
};

TEST_F(IniFileContract, ANewFileIsForItsOwnerOnly) {
    const std::string fresh = folder.path() + "config.ini";
    writeProfileString(fresh, "Settings", "Pass", "secret");
    EXPECT_EQ(readProfileString(fresh, "Settings", "Pass"), "secret");
    EXPECT_TRUE(ownerOnly(fresh));
}

TEST_F(IniFileContract, RefusedWritesFailWithThePath) {
    const std::string nowhere =
        (std::filesystem::path(folder.path()) / "missing" / "config.ini").make_preferred().string();
    try {
        writeProfileString(nowhere, "Settings", "IP", "1");
        ADD_FAILURE() << "written into a missing folder";
    } catch (const Failure& f) {
        EXPECT_EQ(std::string(f.what()), "Unable to write to " + nowhere);
    }
    EXPECT_FALSE(std::filesystem::exists(nowhere));
    EXPECT_THROW(writeProfileString(folder.path() + ".", "Settings", "IP", "1"), Failure);
}

// Read-only: mode 0444 on Linux, the read-only attribute on Windows.
TEST_F(IniFileContract, AReadOnlyFileIsRefusedWithThePathAndKeptAsItWas) {
    namespace fs = std::filesystem;
    const std::string readOnly = folder.path() + "config.ini";
    writeBytes(readOnly, "[Settings]\r\nIP=1\r\n");
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                    fs::perm_options::replace);
    try {
        writeProfileString(readOnly, "Settings", "IP", "2");
        ADD_FAILURE() << "a read-only file was written";
    } catch (const Failure& f) {
        EXPECT_STREQ(f.what(), ("Unable to write to " + readOnly).c_str());
    }
    EXPECT_EQ(readBytes(readOnly), "[Settings]\r\nIP=1\r\n");
    // Windows removes no read-only file: writable again, so that the folder can go.
    fs::permissions(readOnly, fs::perms::owner_write, fs::perm_options::add);
}

} // namespace
} // namespace velmora
