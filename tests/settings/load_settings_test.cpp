// Loading config.ini into the controls at start-up.
#include "platform/failure.h"
#include "settings/settings_file.h"
#include "temp_folder.h"
#include "ui/radio_group.h"

#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <optional>

using velmora::testing::TempFolder;
using velmora::testing::writeBytes;
using velmora::ui::RadioGroup;

namespace {

// Real Qt widgets with starting values unlike anything loaded, so a control left as it was shows a
// key that was not applied.
struct Controls {
    QLineEdit ip{QStringLiteral("initial ip")};
    QLineEdit pass{QStringLiteral("initial password")};
    QComboBox vidMode;
    RadioGroup recMode{QStringLiteral("File Options :"),
                       {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}};
    RadioGroup connectMode{QStringLiteral("DB Mode :"), {QStringLiteral("m"), QStringLiteral("a")}};
    Controls() {
        // Editable so currentText can show text outside the two items, as the "normal" row
        // expects.
        vidMode.setEditable(true);
        vidMode.addItems({QStringLiteral("Normal"), QStringLiteral("Desktop")});
        // Values from before the load, to see which keys were applied.
        recMode.setItemIndex(1);
        connectMode.setItemIndex(0);
    }
};

// One row: the file contents (absent means no file at all), the texts and indexes expected in the
// controls afterwards, and the expected failure message.
struct LoadCase {
    const char* what;
    std::optional<std::string> file;
    QString ip, pass, vidMode;
    int rec, connect;
    std::string failure; // empty: the load succeeds
};

} // namespace

// Keys are expected to apply in the order IP, Pass, VidMode, Rec Mode, Connect Mode and to stop at
// the first mode that fails to convert; a text key absent from the file still sets its control to
// empty.
TEST(LoadSettings, AppliesKeysInOrderAndStopsAtABadMode) {
    const std::string k1MB(1 << 20, 'z');
    // For example, in "connect mode not an integer", "+0" selects record item 0 before "1.0"
    // throws, leaving connect at its starting 0; keys outside [Settings] are not found, so Rec
    // Mode reads as '' and fails; out-of-range indexes are clamped, 7 to 2, the last of three
    // items, and -5 to -1; a 1 MB value is cut to 2047 characters, in the control and in the
    // message alike.
    const std::vector<LoadCase> cases = {
        {"all five keys",
         "[Settings]\r\nIP=192.168.0.12\r\nPass=dream\r\nVidMode=Desktop\r\nRec Mode=2\r\nConnect Mode=1\r\n",
         QStringLiteral("192.168.0.12"), QStringLiteral("dream"), QStringLiteral("Desktop"), 2, 1, ""},
        {"first run without a file", std::nullopt, QString(), QString(), QString(), 1, 0,
         "'' is not a valid integer value"},
        {"indexes clamped, no error", "[Settings]\r\nRec Mode=7\r\nConnect Mode=-5\r\n", QString(), QString(),
         QString(), 2, -1, ""},
        {"-1 selects nothing", "[Settings]\r\nRec Mode=-1\r\nConnect Mode=-1\r\n", QString(), QString(),
         QString(), -1, -1, ""},
        {"connect mode not read after a missing record mode",
         "[Settings]\r\nIP=10.0.0.1\r\nConnect Mode=1\r\n", QStringLiteral("10.0.0.1"), QString(), QString(),
         1, 0, "'' is not a valid integer value"},
        {"record mode not an integer", "[Settings]\r\nVidMode=Normal\r\nRec Mode=abc\r\nConnect Mode=1\r\n",
         QString(), QString(), QStringLiteral("Normal"), 1, 0, "'abc' is not a valid integer value"},
        {"connect mode not an integer applies the record mode",
         "[Settings]\r\nRec Mode=+0\r\nConnect Mode=1.0\r\n", QString(), QString(), QString(), 0, 0,
         "'1.0' is not a valid integer value"},
        {"other letter case",
         "[settings]\r\nip=1.2.3.4\r\nPASS=x\r\nvidmode=Normal\r\nREC MODE=1\r\nconnect mode=0\r\n",
         QStringLiteral("1.2.3.4"), QStringLiteral("x"), QStringLiteral("Normal"), 1, 0, ""},
        {"any video mode text is shown", "[Settings]\r\nVidMode=normal\r\nRec Mode=0\r\nConnect Mode=0\r\n",
         QString(), QString(), QStringLiteral("normal"), 0, 0, ""},
        {"keys without a section", "IP=1.1.1.1\r\nRec Mode=0\r\nConnect Mode=0\r\n", QString(), QString(),
         QString(), 1, 0, "'' is not a valid integer value"},
        {"binary garbage", std::string("\x00\x9F\xFF[\x01]=\x02\r\n\xFE\xFF\x00\x00", 14), QString(),
         QString(), QString(), 1, 0, "'' is not a valid integer value"},
        {"a 1 MB line", "[Settings]\r\nIP=" + k1MB + "\r\nRec Mode=1\r\nConnect Mode=1\r\n",
         QString::fromStdString(k1MB.substr(0, 2047)), QString(), QString(), 1, 1, ""},
        {"a 1 MB record mode", "[Settings]\r\nRec Mode=" + k1MB + "\r\n", QString(), QString(), QString(), 1,
         0, "'" + k1MB.substr(0, 2047) + "' is not a valid integer value"},
    };
    TempFolder folder;
    const std::string path = velmora::settingsPath(folder.path());
    for (const LoadCase& c : cases) {
        // Removed before each row so a row without a file really has none.
        std::filesystem::remove(path);
        if (c.file)
            writeBytes(path, *c.file);
        Controls controls;
        int textChanges = 0;
        // Counting both the text and the index signal catches any load that notifies listeners of
        // the combo box.
        QObject::connect(&controls.vidMode, &QComboBox::currentTextChanged, [&] { ++textChanges; });
        QObject::connect(&controls.vidMode, &QComboBox::currentIndexChanged, [&] { ++textChanges; });
        std::string failure;
        try {
            // Modes reach the radio groups only through these callbacks, as indexes.
            velmora::loadSettings(
                path, controls.ip, controls.pass, controls.vidMode,
                [&](int index) { controls.recMode.setItemIndex(index); },
                [&](int index) { controls.connectMode.setItemIndex(index); });
        } catch (const velmora::ConvertFailure& f) {
            // Only ConvertFailure is caught; any other exception fails the test outright.
            failure = f.what();
        }
        EXPECT_EQ(failure, c.failure) << c.what;
        EXPECT_EQ(controls.ip.text(), c.ip) << c.what;
        EXPECT_EQ(controls.pass.text(), c.pass) << c.what;
        EXPECT_EQ(controls.vidMode.currentText(), c.vidMode) << c.what;
        EXPECT_EQ(controls.recMode.itemIndex(), c.rec) << c.what;
        EXPECT_EQ(controls.connectMode.itemIndex(), c.connect) << c.what;
        EXPECT_EQ(textChanges, 0) << c.what << ": loading is no change by the user";
    }
}

TEST(LoadSettings, IntegerConversion) {
    // Accepted: an optional sign, leading zeros, and both ends of the 32-bit int range; the lowest
    // is written -2147483647 - 1 because 2147483648 does not fit int before negation.
    const std::vector<std::pair<std::string, int>> good = {{"0", 0},
                                                           {"-1", -1},
                                                           {"+2", 2},
                                                           {"007", 7},
                                                           {"2147483647", 2147483647},
                                                           {"-2147483648", -2147483647 - 1}};
    for (const auto& [text, value] : good)
        EXPECT_EQ(velmora::parseInteger(text), value) << text;
    // Rejected: empty or blank text, a sign alone, blanks at either end, decimal, hex,
    // '$'-prefixed or exponent forms, a doubled sign, a fullwidth digit, and values one past the
    // int range on either side.
    for (const std::string text : {"", " ", "-", "+", "1.5", "0x10", "$10", "1e3", "--1", "2147483648",
                                   "-2147483649", "99999999999999999999", "1 ", " 1", "abc", "１"}) {
        try {
            velmora::parseInteger(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const velmora::ConvertFailure& f) {
            // The message quotes the rejected text unchanged, the empty text included.
            EXPECT_EQ(f.what(), "'" + text + "' is not a valid integer value");
        }
    }
}

// With no config.ini both values are empty; once written, key names are matched regardless of
// letter case.
TEST(LoadSettings, UpdateServerAndKeyLiveInTheSameSection) {
    TempFolder folder;
    EXPECT_EQ(velmora::updateServer(folder.path()), "");
    EXPECT_EQ(velmora::updateKey(folder.path()), "");
    writeBytes(folder.file("config.ini"),
               "[Settings]\r\nIP=1\r\nupdate server=http://updates.example:8080\r\n"
               "Update Key=MCowBQYDK2VwAyEA+abc/=\r\n");
    EXPECT_EQ(velmora::updateServer(folder.path()), "http://updates.example:8080");
    EXPECT_EQ(velmora::updateKey(folder.path()), "MCowBQYDK2VwAyEA+abc/=");
}
