// The INI writer on Linux: the file's own lines, its mode and its place.
#include "platform/failure.h"
#include "platform/ini.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

using namespace std::string_literals;
using velmora::readProfileString;
using velmora::writeProfileString;
using velmora::testing::TempFolder;

namespace {

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

} // namespace

// Our writer keeps every line it does not change as it was: blank lines, line
// ends, a missing final line break and bytes that are no text. (The Windows
// profile functions write the whole file anew.)
TEST(IniWrite, KeepsTheFilesOwnLines) {
    struct Case {
        const char* what;
        std::string before;
        const char* section;
        const char* key;
        std::string value;
        std::string after;
    };
    const std::vector<Case> cases = {
        {"blank line before the next section kept", "[Settings]\r\nIP=1\r\n\r\n[Other]\r\nx=y\r\n",
         "Settings", "Pass", "p", "[Settings]\r\nIP=1\r\nPass=p\r\n\r\n[Other]\r\nx=y\r\n"},
        {"no final line break, key replaced", "[Settings]\r\nIP=1", "Settings", "IP", "2",
         "[Settings]\r\nIP=2"},
        {"LF-only file keeps its lines", "[Settings]\nIP=1\n", "Settings", "IP", "2", "[Settings]\nIP=2\n"},
        {"binary garbage kept", "\x00\xFF\r\n[Settings]\r\nIP=1\r\n"s, "Settings", "IP", "2",
         "\x00\xFF\r\n[Settings]\r\nIP=2\r\n"s},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        const std::string path = folder.path() + "config.ini";
        writeBytes(path, c.before);
        writeProfileString(path, c.section, c.key, c.value);
        EXPECT_EQ(readBytes(path), c.after) << c.what;
        EXPECT_EQ(readProfileString(path, c.section, c.key), c.value) << c.what << ": reads back";
    }
}

// A file that others could read before is for its owner only after a write.
TEST(IniWrite, AnExistingFileIsForItsOwnerOnlyAfterAWrite) {
    TempFolder folder;
    struct stat st {};
    const std::string shared = (folder.path() + "shared.ini");
    writeBytes(shared, "[Settings]\r\n");
    ::chmod(shared.c_str(), 0644);
    writeProfileString(shared, "Settings", "IP", "1");
    ASSERT_EQ(::stat(shared.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u); // it holds the password

    // Through a link, the file it names is written and the link stays.
    const std::string link = (folder.path() + "link.ini");
    std::filesystem::create_symlink(shared, link);
    writeProfileString(link, "Settings", "IP", "2");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readProfileString(shared, "Settings", "IP"), "2");
    // Nothing of the temporary files stays behind.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder.path()))
        ++entries;
    EXPECT_EQ(entries, 2);
}

TEST(IniWrite, AReadOnlyFolderRefusesWritesWithThePathAndLosesNothing) {
    TempFolder folder;
    // A read-only folder: no new file in it, and a writable file there is
    // not rewritten in place either (a crash in the middle would lose it).
    const std::string locked = (folder.path() + "locked/");
    std::filesystem::create_directory(locked);
    writeBytes(locked + "config.ini", "[Settings]\r\nIP=1\r\n");
    ::chmod(locked.c_str(), 0555);
    EXPECT_THROW(writeProfileString(locked + "other.ini", "Settings", "IP", "1"), velmora::Failure);
    EXPECT_FALSE(std::filesystem::exists(locked + "other.ini"));
    try {
        writeProfileString(locked + "config.ini", "Settings", "IP", "2");
        ADD_FAILURE() << "rewritten in place";
    } catch (const velmora::Failure& f) {
        EXPECT_STREQ(f.what(), ("Unable to write to " + locked + "config.ini").c_str());
    }
    EXPECT_EQ(readBytes(locked + "config.ini"), "[Settings]\r\nIP=1\r\n");
    ::chmod(locked.c_str(), 0755); // so that the folder can go
}
