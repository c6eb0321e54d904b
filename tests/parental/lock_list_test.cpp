/*
 * Unit tests for lock_list, the helpers that keep the parental lock list file. The pure text
 * helpers are checked from tables: turning every line break into CR LF, splitting text into lines,
 * and the byte-substring lock test. The file tests call through the Files object of a
 * FakePlatform, which here reaches the real disk in a temporary folder. They read the bytes back
 * with plain std streams, so each expectation is about exact on-disk bytes. EarlyLookFiles wraps
 * those files but reports every file as absent, to show that creating the list cannot wipe one
 * written between the check and the write.
 */
#include "parental/lock_list.h"

#include "fake_platform.h"
#include "platform/failure.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace velmora {
namespace {

// Reads the whole file in binary mode so no CR or LF is translated on the way in.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces any earlier content with the bytes unchanged; the temporary stream is closed, and so
// flushed, when the statement ends.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Each CR LF, lone CR and lone LF counts as one break and becomes CR LF. For example, "\r\r\n" is
// a lone CR followed by a CR LF, so it gives two breaks. Cases with NUL or high bytes use the s
// suffix so the embedded NUL stays in the string, and those bytes must pass through untouched.
TEST(LockListText, EveryLineBreakBecomesCrLfAndOtherBytesStay) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"", ""},
        {"  A\r\n\r\n", "  A\r\n\r\n"},
        {"  A\n\n  B\n", "  A\r\n\r\n  B\r\n"},
        {"  A\r\r  B", "  A\r\n\r\n  B"},
        {"\n\r", "\r\n\r\n"},   // LF then CR: two breaks, not one
        {"\r\r\n", "\r\n\r\n"}, // lone CR, then CR LF
        {"x\r", "x\r\n"},
        {"a\0b\xff\xfe"s, "a\0b\xff\xfe"s},
    };
    // PrintToString shows the failing input with its control bytes escaped, which tells the cases
    // apart.
    for (const auto& c : cases)
        EXPECT_EQ(lock_list::normalizeLineBreaks(c.in), c.out) << ::testing::PrintToString(c.in);
}

// splitLines breaks at the same three kinds of break and adds no empty piece after a final break.
// So "\r\n" gives one empty line, "  A\r\n\r\n" gives "  A" and "", and text with no break at all
// is a single line.
TEST(LockListText, LinesAsTheStoredListShowsThem) {
    using Lines = std::vector<std::string>;
    const struct {
        std::string in;
        Lines out;
    } cases[] = {
        {"", {}},
        {"  A\r\n\r\n", {"  A", ""}},
        {"  A\r\n\r\n  A\r\n\r\n", {"  A", "", "  A", ""}},
        {"\r\n", {""}},
        {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        {"no line end", {"no line end"}},
        {"\n\r", {"", ""}},
        {"bin\0ary\r\n"s, {"bin\0ary"s}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lock_list::splitLines(c.in), c.out) << ::testing::PrintToString(c.in);
}

// Per these cases, a label is locked when its bytes occur anywhere in the text, with no case
// folding and no matching of whole entries. So "  News" is found inside a longer entry, and the
// two leading blanks must be present in the list as well.
TEST(LockTest, PlainCaseSensitiveSubstringOfTheListText) {
    const std::string list = "  News Channel\r\n\r\n  Das Erste\r\n\r\n";
    const struct {
        std::string label;
        std::string text;
        bool locked;
    } cases[] = {
        {"  Das Erste", list, true},
        {"  News", list, true},       // lies inside a longer entry
        {"  ", list, true},           // an empty answer: two blanks
        {"  das erste", list, false}, // letter case counts
        {"  ZDF", list, false},
        {"  News", "News\r\n\r\n", false}, // entry without the two blanks
        {"  News", "", false},             // empty list refuses nothing
        {"  \xc4rzte TV", "x\r\n  \xc4rzte TV\r\n\r\n", true},
        {"  A\0B"s, "  A\r\n  A\0B\r\n"s, true},
        {"  A\0B"s, "  A\0C"s, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lock_list::isLocked(c.label, c.text), c.locked) << ::testing::PrintToString(c.label);
}

class LockListFile : public ::testing::Test {
protected:
    void SetUp() override {
        // Stops the test at once if the temporary folder could not be made, before any path is
        // built from it.
        ASSERT_FALSE(dir.path().empty());
        path = lock_list::path(dir.path());
    }
    testing::TempFolder dir;
    testing::FakePlatform fake;
    // A reference into the fake's platform; it is declared after fake, so fake is already built
    // when this binds.
    Files& files = fake.platform.files;
    std::string path;
};

// createIfMissing leaves a zero-byte file. Each appendEntry writes the label followed by two CR LF
// pairs and keeps duplicates, so the same label appears twice.
TEST_F(LockListFile, AdditionsAppendExactBytesAndEraseLeavesZeroBytes) {
    lock_list::createIfMissing(files, path);
    EXPECT_EQ(readBytes(path), "");
    lock_list::appendEntry(files, path, "  Das Erste");
    lock_list::appendEntry(files, path, "  \xc4rzte\xff");
    lock_list::appendEntry(files, path, "  Das Erste");
    EXPECT_EQ(readBytes(path), "  Das Erste\r\n\r\n  \xc4rzte\xff\r\n\r\n  Das Erste\r\n\r\n");

    lock_list::createIfMissing(files, path); // an existing list is left alone
    // The file still holds three entries of 11, 8 and 11 bytes, each followed by 4 break bytes: 12
    // + 30 = 42 bytes.
    EXPECT_EQ(readBytes(path).size(), 3 * 4 + 11 + 8 + 11u);

    // erase truncates the list to zero bytes but keeps the file, so it still exists afterwards.
    lock_list::erase(files, path);
    EXPECT_TRUE(files.fileExists(path));
    EXPECT_EQ(readBytes(path), "");
}

// A list written with bare LFs and CRs reads back normalized, for example "  B\r\r" becomes "
// B\r\n\r\n". A missing list throws IoFailure instead of reading as empty.
TEST_F(LockListFile, ReadingNormalizesBreaksAndFailsWhenTheListIsMissing) {
    writeBytes(path, "  A\n\n  B\r\r");
    EXPECT_EQ(lock_list::readLockText(files, path), "  A\r\n\r\n  B\r\n\r\n");
    ASSERT_TRUE(files.removeFile(path));
    EXPECT_THROW(lock_list::readLockText(files, path), IoFailure);
}

// Real files, except that a look at whether a file exists comes too early:
// another instance writes the file right after it.
class EarlyLookFiles : public Files {
public:
    // Holds a reference only: the wrapped Files must outlive this object.
    explicit EarlyLookFiles(Files& real)
        : m_real(real) {}
    // Answering false for every path makes each caller believe the list is still missing.
    bool fileExists(const std::string&) const override { return false; }
    bool folderExists(const std::string& p) const override { return m_real.folderExists(p); }
    bool removeFile(const std::string& p) override { return m_real.removeFile(p); }
    bool createFolder(const std::string& p) override { return m_real.createFolder(p); }
    bool renameFile(const std::string& f, const std::string& t) override { return m_real.renameFile(f, t); }
    bool copyFile(const std::string& f, const std::string& t) override { return m_real.copyFile(f, t); }
    bool moveFile(const std::string& f, const std::string& t) override { return m_real.moveFile(f, t); }
    std::vector<FolderEntry> listFolder(const std::string& p) const override { return m_real.listFolder(p); }
    std::string readFile(const std::string& p) const override { return m_real.readFile(p); }
    void writeFile(const std::string& p, const std::string& b) override { m_real.writeFile(p, b); }
    void createFile(const std::string& p, const std::string& b) override { m_real.createFile(p, b); }
    bool createNewFile(const std::string& p) override { return m_real.createNewFile(p); }
    void appendFile(const std::string& p, const std::string& b) override { m_real.appendFile(p, b); }
    bool makeExecutable(const std::string& p) override { return m_real.makeExecutable(p); }

private:
    // Every call except fileExists is forwarded here unchanged.
    Files& m_real;
};

// Creating a missing list never empties one that is there by then: two
// instances starting together keep the entries one of them has just written.
TEST_F(LockListFile, CreatingAMissingListNeverEmptiesOneWrittenMeanwhile) {
    // Because fileExists always answers false here, createIfMissing cannot tell from that check
    // that the file exists. The second call returning false, with the entry kept, shows that the
    // creation step itself refuses a file that is already there.
    EarlyLookFiles late(files);
    // True means this call created the file.
    EXPECT_TRUE(lock_list::createIfMissing(late, path));
    lock_list::appendEntry(files, path, "  Das Erste");
    EXPECT_FALSE(lock_list::createIfMissing(late, path));
    EXPECT_EQ(readBytes(path), "  Das Erste\r\n\r\n");
}

TEST_F(LockListFile, CreationFailureIsReported) {
    // The folder named here does not exist, so the file cannot be created and the failure must
    // come out as IoFailure.
    const std::string nowhere = lock_list::path(dir.path() + "missing-folder/");
    EXPECT_THROW(lock_list::createIfMissing(files, nowhere), IoFailure);
}

// A list of several megabytes, with binary bytes and no line end at all, still
// finds a label at its very end and keeps every byte on a further addition.
TEST_F(LockListFile, LargeBinaryListWithoutLineEnds) {
    // Byte i is (i * 131) mod 256, for example 131 for i = 1 and 6 for i = 2. Any byte equal to CR
    // or LF becomes 'x', so the 6 MiB hold no line break at all.
    std::string junk(6 * 1024 * 1024, '\0');
    for (std::size_t i = 0; i < junk.size(); ++i) {
        const char byte = static_cast<char>(i * 131 % 256);
        junk[i] = byte == '\r' || byte == '\n' ? 'x' : byte;
    }
    // The label follows the junk directly, without a break, so it can only be found by a plain
    // substring search.
    writeBytes(path, junk + "  Kanal \xe4");
    EXPECT_TRUE(lock_list::isLocked("  Kanal \xe4", lock_list::readLockText(files, path)));
    EXPECT_FALSE(lock_list::isLocked("  Kanal \xe5", lock_list::readLockText(files, path)));

    lock_list::appendEntry(files, path, "  ZDF");
    // appendEntry puts no break before the new entry, so "  ZDF" directly follows the old last
    // byte and every earlier byte is kept.
    EXPECT_EQ(readBytes(path), junk + "  Kanal \xe4  ZDF\r\n\r\n");
    EXPECT_TRUE(lock_list::isLocked("  ZDF", lock_list::readLockText(files, path)));
}

} // namespace
} // namespace velmora
