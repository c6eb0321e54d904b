// Reading config.ini into the program's settings, and writing them back.
#include "platform/failure.h"
#include "settings/settings_file.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

using velmora::ConnectMode;
using velmora::ProgramSettings;
using velmora::RecordMode;
using velmora::testing::readBytes;
using velmora::testing::TempFolder;
using velmora::testing::writeBytes;

namespace {

// One row: the file contents (absent means no file), the settings expected afterwards with the
// modes as their integer values, and the expected failure message.
struct LoadCase {
    const char* what;
    std::optional<std::string> file;
    std::string ip, pass, vidMode;
    int rec, connect;
    std::string failure; // empty: the load succeeds
};

} // namespace

// readSettings is expected to read IP, Pass, VidMode, Rec Mode and Connect Mode in that order and
// stop at the first mode that fails to convert, leaving later fields as they were; absent text
// keys become empty.
TEST(LoadSettings, AppliesKeysInOrderAndStopsAtABadMode) {
    const std::string k1MB(1 << 20, 'z');
    // For example, "Rec Mode=+0" then "Connect Mode=1.0" sets record mode 0 and throws on "1.0",
    // leaving connect at Manual; 7 and -5 are clamped to 2 and -1; keys outside [Settings] are not
    // found, so Rec Mode reads as '' and fails; a 1 MB value is cut to 2047 characters.
    const std::vector<LoadCase> cases = {
        {"all five keys",
         "[Settings]\r\nIP=192.168.0.12\r\nPass=dream\r\nVidMode=Desktop\r\nRec Mode=2\r\nConnect Mode=1\r\n",
         std::string("192.168.0.12"), std::string("dream"), std::string("Desktop"), 2, 1, ""},
        {"first run without a file", std::nullopt, std::string(), std::string(), std::string(), 1, 0,
         "'' is not a valid integer value"},
        {"indexes clamped, no error", "[Settings]\r\nRec Mode=7\r\nConnect Mode=-5\r\n", std::string(),
         std::string(), std::string(), 2, -1, ""},
        {"-1 selects nothing", "[Settings]\r\nRec Mode=-1\r\nConnect Mode=-1\r\n", std::string(),
         std::string(), std::string(), -1, -1, ""},
        {"connect mode not read after a missing record mode",
         "[Settings]\r\nIP=10.0.0.1\r\nConnect Mode=1\r\n", std::string("10.0.0.1"), std::string(),
         std::string(), 1, 0, "'' is not a valid integer value"},
        {"record mode not an integer", "[Settings]\r\nVidMode=Normal\r\nRec Mode=abc\r\nConnect Mode=1\r\n",
         std::string(), std::string(), std::string("Normal"), 1, 0, "'abc' is not a valid integer value"},
        {"connect mode not an integer applies the record mode",
         "[Settings]\r\nRec Mode=+0\r\nConnect Mode=1.0\r\n", std::string(), std::string(), std::string(), 0,
         0, "'1.0' is not a valid integer value"},
        {"other letter case",
         "[settings]\r\nip=1.2.3.4\r\nPASS=x\r\nvidmode=Normal\r\nREC MODE=1\r\nconnect mode=0\r\n",
         std::string("1.2.3.4"), std::string("x"), std::string("Normal"), 1, 0, ""},
        {"any video mode text is shown", "[Settings]\r\nVidMode=normal\r\nRec Mode=0\r\nConnect Mode=0\r\n",
         std::string(), std::string(), std::string("normal"), 0, 0, ""},
        {"keys without a section", "IP=1.1.1.1\r\nRec Mode=0\r\nConnect Mode=0\r\n", std::string(),
         std::string(), std::string(), 1, 0, "'' is not a valid integer value"},
        {"binary garbage", std::string("\x00\x9F\xFF[\x01]=\x02\r\n\xFE\xFF\x00\x00", 14), std::string(),
         std::string(), std::string(), 1, 0, "'' is not a valid integer value"},
        {"a 1 MB line", "[Settings]\r\nIP=" + k1MB + "\r\nRec Mode=1\r\nConnect Mode=1\r\n",
         k1MB.substr(0, 2047), std::string(), std::string(), 1, 1, ""},
        {"a 1 MB record mode", "[Settings]\r\nRec Mode=" + k1MB + "\r\n", std::string(), std::string(),
         std::string(), 1, 0, "'" + k1MB.substr(0, 2047) + "' is not a valid integer value"},
    };
    TempFolder folder;
    const std::string path = velmora::settingsPath(folder.path());
    for (const LoadCase& c : cases) {
        std::filesystem::remove(path);
        if (c.file)
            writeBytes(path, *c.file);
        // A fresh ProgramSettings for each row, so nothing read by one row carries into the next.
        ProgramSettings settings;
        // Values from before the load, to see which keys were read.
        settings.receiverAddress = "initial ip";
        settings.receiverPassword = "initial password";
        // SilentRecord and Manual are expected back as 1 and 0 in every row that never reaches
        // those keys.
        settings.recordMode = RecordMode::SilentRecord;
        settings.connectMode = ConnectMode::Manual;
        std::string failure;
        try {
            // Only ConvertFailure is caught; fields read before the failing key keep their new
            // values.
            velmora::readSettings(path, settings);
        } catch (const velmora::ConvertFailure& f) {
            failure = f.what();
        }
        EXPECT_EQ(failure, c.failure) << c.what;
        EXPECT_EQ(settings.receiverAddress, c.ip) << c.what;
        EXPECT_EQ(settings.receiverPassword, c.pass) << c.what;
        EXPECT_EQ(settings.videoModeText, c.vidMode) << c.what;
        EXPECT_EQ(static_cast<int>(settings.recordMode), c.rec) << c.what;
        EXPECT_EQ(static_cast<int>(settings.connectMode), c.connect) << c.what;
    }
}

// Accepted forms: optional sign, leading zeros, and both ends of the 32-bit int range, the lowest
// written as -2147483647 - 1 because the literal 2147483648 does not fit int.
TEST(LoadSettings, IntegerConversion) {
    const std::vector<std::pair<std::string, int>> good = {{"0", 0},
                                                           {"-1", -1},
                                                           {"+2", 2},
                                                           {"007", 7},
                                                           {"2147483647", 2147483647},
                                                           {"-2147483648", -2147483647 - 1}};
    for (const auto& [text, value] : good)
        EXPECT_EQ(velmora::parseInteger(text), value) << text;
    // Rejected: empty or blank text, a lone sign, blanks at either end, fractions, hex, a '$'
    // prefix, exponents, a doubled sign, a fullwidth digit and values just outside the int range;
    // each must throw with the text quoted as given.
    for (const std::string text : {"", " ", "-", "+", "1.5", "0x10", "$10", "1e3", "--1", "2147483648",
                                   "-2147483649", "99999999999999999999", "1 ", " 1", "abc", "１"}) {
        try {
            velmora::parseInteger(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const velmora::ConvertFailure& f) {
            EXPECT_EQ(f.what(), "'" + text + "' is not a valid integer value");
        }
    }
}

TEST(LoadSettings, UpdateServerAndKeyLiveInTheSameSection) {
    // No config.ini yet: both reads give empty text instead of failing.
    TempFolder folder;
    EXPECT_EQ(velmora::readUpdateServer(folder.path()), "");
    EXPECT_EQ(velmora::readUpdateKey(folder.path()), "");
    // The key names differ in letter case; the server value is expected to lose its surrounding
    // blanks and trailing slashes, the key its trailing tab.
    writeBytes(folder.file("config.ini"),
               "[Settings]\r\nIP=1\r\nupdate server= http://updates.example:8080// \r\n"
               "Update Key=MCowBQYDK2VwAyEA+abc/=\t\r\n");
    EXPECT_EQ(velmora::readUpdateServer(folder.path()), "http://updates.example:8080");
    EXPECT_EQ(velmora::readUpdateKey(folder.path()), "MCowBQYDK2VwAyEA+abc/=");
}

// writeSessionSettings is expected to write IP, Pass, VidMode and Channel List under [Settings],
// rewriting a key already in the file in place, appending new ones, and keeping other keys as they
// are.
TEST(SaveSettings, TheCloseWritesTheSessionInOrderAndLeavesTheRestAlone) {
    struct SaveCase {
        const char* what;
        std::string before;
        std::string videoMode;
        bool channelList;
        std::string after;
    };
    // VidMode is expected only for "Normal" or "Desktop", so "normal" leaves the file's own line;
    // Channel List is written as 1 when shown, and when hidden it is written as 0 only over a
    // value that read as shown: absent stays absent, "no" stays "no".
    const std::vector<SaveCase> cases = {
        {"a first run", "", "Normal", false, "[Settings]\r\nIP=10.0.0.2\r\nPass=pw\r\nVidMode=Normal\r\n"},
        {"another video mode text is not written", "[Settings]\r\nVidMode=normal\r\n", "normal", false,
         "[Settings]\r\nVidMode=normal\r\nIP=10.0.0.2\r\nPass=pw\r\n"},
        {"the channel list shown", "[Settings]\r\nRec Mode=1\r\n", "Desktop", true,
         "[Settings]\r\nRec Mode=1\r\nIP=10.0.0.2\r\nPass=pw\r\nVidMode=Desktop\r\nChannel List=1\r\n"},
        {"a hidden list that the file hides already keeps its text", "[Settings]\r\nChannel List=no\r\n",
         "Normal", false, "[Settings]\r\nChannel List=no\r\nIP=10.0.0.2\r\nPass=pw\r\nVidMode=Normal\r\n"},
        {"the list hidden again", "[Settings]\r\nChannel List=1\r\n", "Normal", false,
         "[Settings]\r\nChannel List=0\r\nIP=10.0.0.2\r\nPass=pw\r\nVidMode=Normal\r\n"},
    };
    TempFolder folder;
    const std::string path = velmora::settingsPath(folder.path());
    for (const SaveCase& c : cases) {
        std::filesystem::remove(path);
        if (!c.before.empty())
            writeBytes(path, c.before);
        ProgramSettings settings;
        settings.receiverAddress = "10.0.0.2";
        settings.receiverPassword = "pw";
        settings.videoModeText = c.videoMode;
        settings.channelListShown = c.channelList;
        velmora::writeSessionSettings(path, settings);
        EXPECT_EQ(readBytes(path), c.after) << c.what;

        // What was written reads back as it was.
        ProgramSettings back;
        // Both mode keys are appended because readSettings throws when Rec Mode is absent, as the
        // load rows show.
        writeBytes(path, readBytes(path) + "Rec Mode=0\r\nConnect Mode=0\r\n");
        velmora::readSettings(path, back);
        EXPECT_EQ(back.receiverAddress, settings.receiverAddress) << c.what;
        EXPECT_EQ(back.receiverPassword, settings.receiverPassword) << c.what;
        EXPECT_EQ(back.videoModeText, settings.videoModeText) << c.what;
        EXPECT_EQ(back.channelListShown, settings.channelListShown) << c.what;
    }
}

TEST(SaveSettings, TheModesAreWrittenAsTheirIndexesAndAFailureNamesItsKey) {
    TempFolder folder;
    const std::string path = velmora::settingsPath(folder.path());
    ProgramSettings settings;
    // Default settings write -1 for both modes, the index for no selection.
    velmora::writeModes(path, settings);
    EXPECT_EQ(readBytes(path), "[Settings]\r\nRec Mode=-1\r\nConnect Mode=-1\r\n");
    // recordModeAt(9) is expected to write 2, the highest record index, just as the load rows
    // clamp 7 to 2.
    settings.recordMode = velmora::recordModeAt(9);
    settings.connectMode = velmora::connectModeAt(1);
    velmora::writeModes(path, settings);
    EXPECT_EQ(readBytes(path), "[Settings]\r\nRec Mode=2\r\nConnect Mode=1\r\n");

    std::filesystem::remove(path);
    std::filesystem::create_directory(path); // nothing can be written there
    // The write is expected to fail as SettingNotSaved naming Rec Mode, the first key written.
    try {
        velmora::writeModes(path, settings);
        ADD_FAILURE() << "a write into a folder succeeded";
    } catch (const velmora::SettingNotSaved& e) {
        EXPECT_EQ(e.key(), "Rec Mode");
        // rfind at position 0 returning 0 means the message begins with "Unable to write to"
        // followed by the path.
        EXPECT_EQ(std::string(e.what()).rfind("Unable to write to " + path, 0), 0u) << e.what();
    }
}
