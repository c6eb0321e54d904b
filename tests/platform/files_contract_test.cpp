// What every system's files service does alike: the same cases on Linux and
// on Windows (under Wine), against the files service of the system they run on.
#include "platform/failure.h"
#include "platform/platform.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace velmora {
namespace {

using testing::TempFolder;

// Each test gets a fresh TempFolder, and at() joins its path to a name with no separator in
// between, so it relies on path() ending with one, as the "sub/" listing below also does.
class FilesContract : public ::testing::Test {
protected:
    TempFolder scratch;
    // Bound by reference to the files service of systemPlatform(), so the cases test the real
    // service of the system they run on.
    Files& files = systemPlatform().files;
    std::string at(const std::string& name) const { return scratch.path() + name; }
};

TEST_F(FilesContract, FreeSpaceIsTheFileSystemsOwn) {
    const std::optional<std::uint64_t> free = files.freeSpace(scratch.path());
    ASSERT_TRUE(free.has_value());
    const std::uint64_t available = std::filesystem::space(scratch.path()).available;
    // Other programs write meanwhile: within 64 MiB of each other.
    EXPECT_LT(*free > available ? *free - available : available - *free, std::uint64_t{64} << 20);
    // An empty path gives no value rather than a number.
    EXPECT_FALSE(files.freeSpace("").has_value());
}

TEST_F(FilesContract, WriteReadAndAppendKeepEveryByte) {
    // Line ends, a NUL and the byte that ends a text-mode file must all pass unchanged.
    const std::string bytes("a\0b\r\n\n\x1a\xff", 8);
    // Comparing the size on disk with the 8 bytes catches any line-end translation or a stop at
    // the NUL or the 0x1A byte.
    files.writeFile(at("f"), bytes);
    EXPECT_EQ(std::filesystem::file_size(at("f")), bytes.size());
    EXPECT_EQ(files.readFile(at("f")), bytes);
    files.appendFile(at("f"), "tail\n");
    EXPECT_EQ(files.readFile(at("f")), bytes + "tail\n");
    // A shorter write must cut the file, not overwrite its start and leave the old tail behind.
    files.writeFile(at("f"), "short");
    EXPECT_EQ(files.readFile(at("f")), "short");
    // Appending to a file that does not exist creates it.
    files.appendFile(at("new"), "x");
    EXPECT_EQ(files.readFile(at("new")), "x");
}

TEST_F(FilesContract, FailuresToReadOrWriteThrowIoFailureWithThePath) {
    files.createFolder(at("dir"));
    try {
        files.readFile(at("missing"));
        ADD_FAILURE() << "a missing file was read";
    } catch (const IoFailure& f) {
        // Uses rfind(..., 0) == 0 as a prefix test: the message must start with the quoted path
        // and a full stop, and whatever follows is free.
        EXPECT_EQ(std::string(f.what()).rfind("Cannot open file \"" + at("missing") + "\". ", 0), 0u)
            << f.what();
    }
    // Reading a folder also throws, and so does writing into a missing folder, because no folders
    // are created on the way.
    EXPECT_THROW(files.readFile(at("dir")), IoFailure);
    EXPECT_THROW(files.writeFile(at("no/such/folder"), "x"), IoFailure);
    EXPECT_THROW(files.appendFile(at("dir"), "x"), IoFailure);
}

TEST_F(FilesContract, ExistenceTellsFilesAndFoldersApart) {
    files.writeFile(at("f"), "x");
    // createFolder reports true only when it made the folder; a second call on the same name gives
    // false.
    EXPECT_TRUE(files.createFolder(at("d")));
    EXPECT_FALSE(files.createFolder(at("d")));
    EXPECT_TRUE(files.fileExists(at("f")));
    EXPECT_FALSE(files.fileExists(at("d")));
    EXPECT_TRUE(files.folderExists(at("d")));
    EXPECT_FALSE(files.folderExists(at("f")));
    EXPECT_FALSE(files.fileExists(at("missing")));
    EXPECT_FALSE(files.fileExists(""));
    // removeFile refuses a folder and leaves it in place, and reports false for a file already
    // gone.
    EXPECT_FALSE(files.removeFile(at("d")));
    EXPECT_TRUE(files.folderExists(at("d")));
    EXPECT_TRUE(files.removeFile(at("f")));
    EXPECT_FALSE(files.fileExists(at("f")));
    EXPECT_FALSE(files.removeFile(at("f")));
}

TEST_F(FilesContract, RenameAndMoveNeverReplaceButCopyDoes) {
    files.writeFile(at("a"), "A");
    files.writeFile(at("b"), "B");
    // Neither rename nor move replaces an existing target: both report false and leave both files
    // as they were. copyFile does replace the target.
    EXPECT_FALSE(files.renameFile(at("a"), at("b")));
    EXPECT_FALSE(files.moveFile(at("a"), at("b")));
    EXPECT_EQ(files.readFile(at("a")), "A");
    EXPECT_EQ(files.readFile(at("b")), "B");

    EXPECT_TRUE(files.copyFile(at("a"), at("b")));
    EXPECT_EQ(files.readFile(at("b")), "A");
    // A failed copy from a missing source leaves no target file behind.
    EXPECT_FALSE(files.copyFile(at("missing"), at("c")));
    EXPECT_FALSE(files.fileExists(at("c")));

    EXPECT_TRUE(files.renameFile(at("a"), at("c")));
    EXPECT_FALSE(files.fileExists(at("a")));
    EXPECT_TRUE(files.moveFile(at("c"), at("d")));
    EXPECT_EQ(files.readFile(at("d")), "A");
    EXPECT_FALSE(files.renameFile(at("missing"), at("e")));
}

TEST_F(FilesContract, ListFolderGivesEveryEntryWithKindAndSize) {
    files.writeFile(at("five"), "12345");
    files.createFolder(at("sub"));
    // The listing holds "." and ".." as well, in no set order, hence the sort by name before the
    // checks by index.
    auto entries = files.listFolder(scratch.path());
    std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.name < b.name; });
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].name, ".");
    EXPECT_TRUE(entries[0].isFolder);
    EXPECT_EQ(entries[1].name, "..");
    EXPECT_EQ(entries[2].name, "five");
    EXPECT_FALSE(entries[2].isFolder);
    EXPECT_EQ(entries[2].size, 5u);
    EXPECT_EQ(entries[3].name, "sub");
    EXPECT_TRUE(entries[3].isFolder);
    // Without the trailing separator, and with '/'.
    EXPECT_EQ(files.listFolder(at("sub")).size(), 2u);
    EXPECT_EQ(files.listFolder(scratch.path() + "sub/").size(), 2u);
    // A missing folder lists as empty rather than throwing.
    EXPECT_TRUE(files.listFolder(at("missing")).empty());
}

} // namespace
} // namespace velmora
