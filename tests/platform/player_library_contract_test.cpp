// What every system's look-up of the player library's version does alike:
// without the library there is no version.
#ifdef _WIN32
#include "platform/windows/windows_platform.h"
#else
#include "platform/linux/linux_platform.h"
#endif

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace velmora {
namespace {

// A player library that is not there: a library file (Linux) or a registry
// key (Windows) that does not exist.
std::unique_ptr<PlayerLibrary> missingPlayerLibrary() {
#ifdef _WIN32
    return std::make_unique<windowsos::WindowsPlayerLibrary>("SOFTWARE\\VelmoraNoSuchKey");
#else
    return std::make_unique<linuxos::LinuxPlayerLibrary>("libvelmora-no-such-library.so.5");
#endif
}

class PlayerLibraryContract : public ::testing::Test {};

TEST_F(PlayerLibraryContract, AMissingLibraryGivesTheEmptyText) {
    EXPECT_EQ(missingPlayerLibrary()->version(), "");
}

} // namespace
} // namespace velmora
