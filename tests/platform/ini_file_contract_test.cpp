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

} // namespace
} // namespace velmora
