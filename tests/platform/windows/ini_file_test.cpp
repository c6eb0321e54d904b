// config.ini through the system's own profile functions.
#include "access.h"
#include "platform/failure.h"
#include "platform/ini.h"
#include "platform/windows/windows_platform.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace velmora {
namespace {

using testing::TempFolder;

TEST(IniFile, ANewFileIsForItsOwnerAndAnExistingOneKeepsItsAccess) {
    TempFolder folder;
    const std::string fresh = folder.path() + "config.ini";
    writeProfileString(fresh, "Settings", "Pass", "secret");
    EXPECT_EQ(readProfileString(fresh, "Settings", "Pass"), "secret");
    EXPECT_TRUE(testing::ownerOnly(fresh)) << ::testing::PrintToString(testing::grantedTo(fresh));

    const std::string shared = folder.path() + "shared.ini";
    std::FILE* f = std::fopen(shared.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("[Settings]\r\n", f);
    std::fclose(f);
    const auto before = testing::grantedTo(shared);
    writeProfileString(shared, "Settings", "IP", "1");
    EXPECT_EQ(testing::grantedTo(shared), before);
}

TEST(IniFile, RefusedWritesFailWithThePath) {
    TempFolder folder;
    const std::string nowhere = folder.path() + "missing\\config.ini";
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
