// The INI reader and writer behind config.ini, on every system: on Windows
// they are the system's own profile functions.
#include "platform/failure.h"
#include "platform/ini.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace std::string_literals;
using velmora::readProfileString;
using velmora::writeProfileString;
using velmora::testing::TempFolder;

namespace {

// Binary mode, so "\r\n" and every other byte reach the comparison unchanged.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Binary mode with truncation, so the given bytes become the whole file with no line-end
// conversion.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// One table row: content is written as the file, then section and key are looked up, and the
// result must equal expected.
struct ReadCase {
    const char* what;
    std::string content;
    const char* section;
    const char* key;
    std::string expected;
};

// Letters cycle through the alphabet: i = 27 gives 'b'. At 3000 characters this passes the
// 2047-character cap on reading, and since the letters vary, a cut at the wrong place changes the
// compared text.
const std::string k3000 = [] {
    std::string s;
    for (int i = 0; i < 3000; ++i)
        s += static_cast<char>('a' + i % 26);
    return s;
}();

// One line of 1 << 20 = 1,048,576 'x' bytes, far longer than the value cap.
const std::string kMegaLine(1 << 20, 'x');

} // namespace

TEST(IniRead, FindsValuesAsTheProfileFunctionsDo) {
    // The cases cover case-blind matching of sections and keys, the first duplicate winning, quote
    // removal, all three line-end styles, a byte order mark, malformed lines and binary bytes.
    const std::vector<ReadCase> cases = {
        {"plain key", "[Settings]\r\nIP=192.168.0.5\r\n", "Settings", "IP", "192.168.0.5"},
        {"missing key", "[Settings]\r\nIP=1\r\n", "Settings", "Pass", ""},
        {"missing section", "[Other]\r\nIP=1\r\n", "Settings", "IP", ""},
        {"section and key in other case", "[SETTINGS]\r\nrec mode=2\r\n", "Settings", "Rec Mode", "2"},
        {"lookup in other case", "[Settings]\r\nVidMode=Desktop\r\n", "settings", "VIDMODE", "Desktop"},
        {"first of duplicate keys", "[Settings]\r\nIP=first\r\nIP=second\r\n", "Settings", "IP", "first"},
        {"first of duplicate sections", "[Settings]\r\nIP=1\r\n[Settings]\r\nPass=2\r\n", "Settings", "Pass",
         ""},
        {"keys before any section belong to none", "IP=outside\r\n[Settings]\r\nPass=p\r\n", "Settings", "IP",
         ""},
        {"keys of the next section are not ours", "[Settings]\r\nIP=1\r\n[Other]\r\nPass=2\r\n", "Settings",
         "Pass", ""},
        {"value cut at 2047 characters", "[Settings]\r\nIP=" + k3000 + "\r\n", "Settings", "IP",
         k3000.substr(0, 2047)},
        {"blank lines inside the section", "[Settings]\r\n\r\n\r\nIP=1\r\n\r\nPass=2\r\n", "Settings", "Pass",
         "2"},
        {"no final line break", "[Settings]\r\nIP=1\r\nPass=last", "Settings", "Pass", "last"},
        {"blanks around name and value", "  [Settings]  \r\n  IP  =  10.0.0.1  \r\n", "Settings", "IP",
         "10.0.0.1"},
        {"empty value", "[Settings]\r\nPass=\r\n", "Settings", "Pass", ""},
        {"value holding '=' and ';'", "[Settings]\r\nPass=a=b;c\r\n", "Settings", "Pass", "a=b;c"},
        {"one pair of quotes taken off", "[Settings]\r\nPass=\" secret \"\r\n", "Settings", "Pass",
         " secret "},
        {"lone quote kept", "[Settings]\r\nPass=\"abc\r\n", "Settings", "Pass", "\"abc"},
        {"line breaks of LF only", "[Settings]\nIP=1\nPass=2\n", "Settings", "Pass", "2"},
        {"line breaks of CR only", "[Settings]\rIP=1\rPass=2\r", "Settings", "Pass", "2"},
        {"UTF-8 byte order mark", "\xEF\xBB\xBF[Settings]\r\nIP=1\r\n", "Settings", "IP", "1"},
        {"header without ']' is no header", "[Settings\r\nIP=1\r\n", "Settings", "IP", ""},
        {"line without '=' is no value", "[Settings]\r\nIP\r\n", "Settings", "IP", ""},
        {"8-bit bytes kept", "[Settings]\r\nPass=\xE9t\xE9\r\n", "Settings", "Pass", "\xE9t\xE9"},
        {"binary garbage around the section",
         "\x00\x01\xFF\xFE garbage\x00\r\n[Settings]\r\nIP=1\r\n\x00\x7F\r\n"s, "Settings", "IP", "1"},
        {"a 1 MB line before the section", kMegaLine + "\r\n[Settings]\r\nIP=1\r\n", "Settings", "IP", "1"},
        {"empty file", "", "Settings", "IP", ""},
    };
    TempFolder folder;
    // Every case reuses one path; writeBytes truncates, so each lookup sees only that case's
    // content.
    for (const ReadCase& c : cases) {
        const std::string path = folder.path() + "config.ini";
        writeBytes(path, c.content);
        EXPECT_EQ(readProfileString(path, c.section, c.key), c.expected) << c.what;
    }
    // A missing file, or a folder given in place of a file, reads as an empty string rather than
    // throwing.
    EXPECT_EQ(readProfileString(folder.path() + "absent.ini", "Settings", "IP"), "") << "missing file";
    EXPECT_EQ(readProfileString(folder.path(), "Settings", "IP"), "") << "a folder in place of the file";
}

namespace {

struct WriteCase {
    const char* what;
    // An empty string is an existing empty file, which is a distinct case from no file at all.
    std::optional<std::string> before; // no value: the file does not exist
    const char* section;
    const char* key;
    std::string value;
    std::string after;
};

} // namespace

TEST(IniWrite, ChangesOnlyTheLineItConcerns) {
    // after is the exact file bytes. The writer writes CRLF, keeps other lines and an existing
    // key's spelling, adds a key after its section's last line, and adds a missing section at the
    // end.
    const std::vector<WriteCase> cases = {
        {"new file", std::nullopt, "Settings", "IP", "1.2.3.4", "[Settings]\r\nIP=1.2.3.4\r\n"},
        {"empty file", std::string(), "Settings", "IP", "1", "[Settings]\r\nIP=1\r\n"},
        {"replace in place", "; comment\r\n[Settings]\r\nIP=old\r\nPass=p\r\n", "Settings", "IP", "new",
         "; comment\r\n[Settings]\r\nIP=new\r\nPass=p\r\n"},
        {"key in other case keeps its spelling", "[SETTINGS]\r\nip = old \r\n", "Settings", "IP", "new",
         "[SETTINGS]\r\nip=new\r\n"},
        {"added after the last line of its section", "[Settings]\r\nIP=1\r\n[Other]\r\nx=y\r\n", "Settings",
         "Pass", "p", "[Settings]\r\nIP=1\r\nPass=p\r\n[Other]\r\nx=y\r\n"},
        {"added to an empty section", "[Settings]\r\n[Other]\r\n", "Settings", "IP", "1",
         "[Settings]\r\nIP=1\r\n[Other]\r\n"},
        {"section added at the end", "[Other]\r\nx=y\r\n", "Settings", "IP", "1",
         "[Other]\r\nx=y\r\n[Settings]\r\nIP=1\r\n"},
        {"no final line break, section added", "[Other]\r\nx=y", "Settings", "IP", "1",
         "[Other]\r\nx=y\r\n[Settings]\r\nIP=1\r\n"},
        {"no final line break, key added", "[Settings]\r\nIP=1", "Settings", "Pass", "p",
         "[Settings]\r\nIP=1\r\nPass=p\r\n"},
        {"first of duplicate keys replaced", "[Settings]\r\nIP=a\r\nIP=b\r\n", "Settings", "IP", "c",
         "[Settings]\r\nIP=c\r\nIP=b\r\n"},
        {"keys outside sections left alone", "IP=outside\r\n[Settings]\r\nPass=p\r\n", "Settings", "IP", "in",
         "IP=outside\r\n[Settings]\r\nPass=p\r\nIP=in\r\n"},
        {"empty value", "[Settings]\r\nPass=secret\r\n", "Settings", "Pass", "", "[Settings]\r\nPass=\r\n"},
        {"blank edges kept by quotes", std::nullopt, "Settings", "Pass", " pw ",
         "[Settings]\r\nPass=\" pw \"\r\n"},
        {"a quoted value stays quoted", std::nullopt, "Settings", "Pass", "\"q\"",
         "[Settings]\r\nPass=\"\"q\"\"\r\n"},
        {"byte order mark kept", "\xEF\xBB\xBF[Settings]\r\nIP=1\r\n", "Settings", "IP", "2",
         "\xEF\xBB\xBF[Settings]\r\nIP=2\r\n"},
    };
    TempFolder folder;
    for (const WriteCase& c : cases) {
        const std::string path = folder.path() + "config.ini";
        // Removed first so that a case with no before really starts without a file; removing a
        // missing file only returns false.
        std::filesystem::remove(path);
        if (c.before)
            writeBytes(path, *c.before);
        writeProfileString(path, c.section, c.key, c.value);
        EXPECT_EQ(readBytes(path), c.after) << c.what;
        // Each value must read back, including quoted ones. " pw " is stored in quotes that the
        // reader takes off, and "\"q\"" gains an outer pair, so removing one pair gives back the
        // inner quotes.
        EXPECT_EQ(readProfileString(path, c.section, c.key), c.value) << c.what << ": reads back";
    }
}

TEST(IniWrite, KeepsOtherKeysOverManyWrites) {
    TempFolder folder;
    const std::string path = folder.path() + "config.ini";
    const std::vector<std::pair<std::string, std::string>> keys = {{"IP", "192.168.1.20"},
                                                                   {"Pass", "dreambox"},
                                                                   {"VidMode", "Desktop"},
                                                                   {"Rec Mode", "-1"},
                                                                   {"Connect Mode", "1"}};
    // Three rounds of five keys make 15 writes; the last round appends "2", so "-1" becomes "-12".
    // The file still holds each key once, in the order of its first write.
    for (int round = 0; round < 3; ++round)
        for (const auto& [key, value] : keys)
            writeProfileString(path, "Settings", key, value + std::to_string(round));
    for (const auto& [key, value] : keys)
        EXPECT_EQ(readProfileString(path, "Settings", key), value + "2");
    EXPECT_EQ(readBytes(path), "[Settings]\r\nIP=192.168.1.202\r\nPass=dreambox2\r\nVidMode=Desktop2\r\n"
                               "Rec Mode=-12\r\nConnect Mode=12\r\n");
    // A long value is stored whole; only the reader stops at 2047 characters.
    writeProfileString(path, "Settings", "Pass", k3000);
    // The whole 3000 characters must appear in the file bytes.
    EXPECT_NE(readBytes(path).find(k3000), std::string::npos);
    EXPECT_EQ(readProfileString(path, "Settings", "Pass"), k3000.substr(0, 2047));
    // A key written after the long value still reads correctly.
    EXPECT_EQ(readProfileString(path, "Settings", "Connect Mode"), "12");
}

// A line break in a value would write keys of its own ("Pass" in "IP"): such
// a write is refused, saying why, and the file stays as it was.
TEST(IniWrite, ALineBreakInAValueIsRefused) {
    TempFolder folder;
    const std::string path = folder.path() + "config.ini";
    // This first write creates the file, whose bytes become the reference for every refusal below.
    writeProfileString(path, "Settings", "Pass", "dreambox");
    const std::string before = readBytes(path);
    // A CRLF, a lone LF, a lone CR and a value of only LF. The s suffix makes each a std::string,
    // so the list has one element type.
    for (const std::string& value : {"1\r\nPass=other"s, "1\nPass=other"s, "1\rPass=other"s, "\n"s}) {
        SCOPED_TRACE(value);
        try {
            writeProfileString(path, "Settings", "IP", value);
            ADD_FAILURE() << "written";
        } catch (const velmora::Failure& f) {
            // The message names the path and the key, and says why the write is refused.
            EXPECT_EQ(std::string(f.what()),
                      "Unable to write to " + path +
                          ": the value of IP holds a line break, which a settings file "
                          "cannot keep");
        }
        // After each refusal the file keeps its exact bytes, and the earlier key still reads back.
        EXPECT_EQ(readBytes(path), before);
        EXPECT_EQ(readProfileString(path, "Settings", "Pass"), "dreambox");
    }
}
