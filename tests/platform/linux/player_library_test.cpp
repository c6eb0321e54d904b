/*
 * Checks LinuxPlayerLibrary::version against libvlc's own version string, read here by loading the
 * library directly, and shows that a library lacking the version function gives the empty text.
 */
#include "platform/linux/linux_platform.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <regex>

namespace velmora {
namespace {

using linuxos::LinuxPlayerLibrary;

TEST(PlayerLibrary, VersionIsTheInstalledLibraryVersionUpToItsFirstBlank) {
    // Its own handle, used only to read the reference string; the test is skipped when the library
    // is absent.
    void* probe = dlopen("libvlc.so.5", RTLD_LAZY | RTLD_LOCAL);
    if (probe == nullptr)
        GTEST_SKIP() << "no player library installed";
    using GetVersion = const char* (*)();
    const std::string full = reinterpret_cast<GetVersion>(dlsym(probe, "libvlc_get_version"))();
    dlclose(probe);

    const std::string version = LinuxPlayerLibrary().version();
    // Three dot-separated numbers, then any suffix without blanks.
    EXPECT_TRUE(std::regex_match(version, std::regex("[0-9]+\\.[0-9]+\\.[0-9]+[^ ]*"))) << version;
    // For example, "1.2.3 Name" must come back as "1.2.3".
    EXPECT_EQ(full.substr(0, full.find(' ')), version) << full;
}

TEST(PlayerLibrary, ALibraryWithoutTheVersionFunctionGivesTheEmptyText) {
    // libm has no libvlc_get_version, so the empty text is the expected result.
    EXPECT_EQ(LinuxPlayerLibrary("libm.so.6").version(), "");
}

} // namespace
} // namespace velmora
