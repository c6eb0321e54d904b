// config.ini through the system's own profile functions.
#include "access.h"
#include "platform/ini.h"
#include "platform/windows/windows_platform.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace velmora {
namespace {

using testing::TempFolder;

// The system's profile functions rewrite an existing file under the access it had.
TEST(IniFile, AnExistingFileKeepsItsAccess) {
    TempFolder folder;
    const std::string shared = folder.path() + "shared.ini";
    std::FILE* f = std::fopen(shared.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("[Settings]\r\n", f);
    std::fclose(f);
    const auto before = testing::grantedTo(shared);
    writeProfileString(shared, "Settings", "IP", "1");
    EXPECT_EQ(testing::grantedTo(shared), before);
}

} // namespace
} // namespace velmora
