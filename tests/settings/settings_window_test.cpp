// The settings window: record folder sizes, the record-mode choices, saving both modes.
#include "fake_platform.h"
#include "find_child.h"
#include "platform/files.h"
#include "settings/record_folder.h"
#include "settings/settings_file.h"
#include "settings/settings_window.h"
#include "temp_folder.h"
#include "ui/dialogs.h"
#include "ui/radio_group.h"
#include "velmora_warnings.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>

using velmora::SettingsWindow;
using velmora::testing::child;
using velmora::testing::FakePlatform;
using velmora::testing::readBytes;
using velmora::testing::TempFolder;
using velmora::testing::writeBytes;
using velmora::ui::DialogKind;
using velmora::ui::Dialogs;
namespace fs = std::filesystem;

namespace {

// Each test gets a fresh temporary folder, and SetUp makes it the fake platform's exe folder. So
// config.ini and the Record folder the window reads live only there and go away with the test.
class SettingsWindowTest : public ::testing::Test {
protected:
    // Clears the dialogs recorded by earlier tests and drops their modal hook, so shown() and
    // errors() see only this test's boxes. Then points the exe folder at the temporary folder.
    // Every window is built after this, so its settings file is folder.path() + "config.ini", as
    // the first test checks.
    void SetUp() override {
        Dialogs::clearShown();
        Dialogs::setModalHook(nullptr);
        fake.folders.exe = folder.path();
    }
    // Resets the hook and the default locale. One test sets the locale to French, and later tests
    // expect sizes written with a point again.
    void TearDown() override {
        Dialogs::setModalHook(nullptr);
        QLocale::setDefault(QLocale::c());
    }
    // Shows the window modally, runs `inside` while it is open, and returns
    // once it is closed.
    void showModal(SettingsWindow& settingsWindow, const std::function<void(SettingsWindow&)>& inside = {}) {
        // Dialogs::showModal runs this hook while the window is open. The hook stays installed
        // after return, until the next showModal or TearDown replaces it. With an empty `inside`
        // the window only opens and closes, and that is still enough to fill the size labels and
        // save both modes.
        Dialogs::setModalHook([&](QDialog&) {
            if (inside)
                inside(settingsWindow);
        });
        Dialogs::showModal(settingsWindow);
    }
    // The program's settings that the windows show and change.
    velmora::ProgramSettings settings;
    // The file the window saves into: the same path settingsFile() returns, because the exe folder
    // is the temporary folder.
    std::string config() const { return folder.file("config.ini"); }
    // Creates a file of exactly `size` bytes at a path relative to the exe folder, making its
    // parent folders first. path() ends in '/', so "Record/a.ts" joins without a separator.
    void makeFile(const std::string& relative, std::uintmax_t size) {
        const fs::path path = folder.path() + relative;
        fs::create_directories(path.parent_path());
        writeBytes(path.string(), "");
        fs::resize_file(path, size); // sparse: sizes without the bytes
    }
    // Keeps only the error boxes, in the order they were shown. So errors()[0] is the first
    // failure, and the count tells how many times a save was reported.
    std::vector<QString> errors() const {
        std::vector<QString> out;
        for (const auto& d : Dialogs::shown())
            if (d.kind == DialogKind::Error)
                out.push_back(d.text);
        return out;
    }

    // Declared before fake, so it is destroyed after it.
    TempFolder folder;
    FakePlatform fake;
};

} // namespace

// Checks the window as constructed, before any showing: captions, fixed size, no choice selected
// (index -1), and size labels holding placeholder text that a showing replaces.
TEST_F(SettingsWindowTest, StartsWithItsCaptionsAndNothingSelected) {
    SettingsWindow settingsWindow(fake.platform, settings);
    EXPECT_EQ(settingsWindow.windowTitle(), QStringLiteral("settings"));
    EXPECT_EQ(settingsWindow.size(), QSize(628, 263));
    EXPECT_EQ(child<QGroupBox>(settingsWindow, "optionsGroup")->title(), QStringLiteral("MAIN OPTIONS:"));
    EXPECT_EQ(child<QGroupBox>(settingsWindow, "recordFolderGroup")->title(),
              QStringLiteral("Current Record Folder  Size :"));
    EXPECT_EQ(child<velmora::ui::RadioGroup>(settingsWindow, "recordModeGroup")->title(),
              QStringLiteral("File Options :"));
    EXPECT_EQ(child<velmora::ui::RadioGroup>(settingsWindow, "connectModeGroup")->title(),
              QStringLiteral("DB Mode :"));
    const QStringList rec = {QStringLiteral("Record && Play On Air File Localy"),
                             QStringLiteral("Silent Record"), QStringLiteral("Record && Convert Instant")};
    ASSERT_EQ(child<velmora::ui::RadioGroup>(settingsWindow, "recordModeGroup")->count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(child<velmora::ui::RadioGroup>(settingsWindow, "recordModeGroup")->itemText(i), rec[i]);
    EXPECT_EQ(child<velmora::ui::RadioGroup>(settingsWindow, "connectModeGroup")->itemText(0),
              QStringLiteral("Manual Connect DB Device"));
    EXPECT_EQ(child<velmora::ui::RadioGroup>(settingsWindow, "connectModeGroup")->itemText(1),
              QStringLiteral("Auto Connect DB Device"));
    EXPECT_EQ(child<velmora::ui::RadioGroup>(settingsWindow, "recordModeGroup")->itemIndex(), -1);
    EXPECT_EQ(child<velmora::ui::RadioGroup>(settingsWindow, "connectModeGroup")->itemIndex(), -1);
    EXPECT_EQ(child<QPushButton>(settingsWindow, "saveButton")->text(), QStringLiteral("Save Settings>>"));
    EXPECT_EQ(child<QLabel>(settingsWindow, "topLevelSizeLabel")->text(), QStringLiteral("sLabel1"));
    EXPECT_EQ(child<QLabel>(settingsWindow, "recursiveSizeLabel")->text(), QStringLiteral("sLabel2"));
    // The recorder flag stays unset until setRecorderInstalled is called.
    EXPECT_FALSE(settingsWindow.recorderInstalled().has_value());
    EXPECT_TRUE(child<velmora::ui::RadioGroup>(settingsWindow, "recordModeGroup")->button(0)->isEnabled())
        << "choices are disabled only when shown";
    EXPECT_EQ(settingsWindow.settingsFile(), folder.path() + "config.ini");
}

// Each case rebuilds the Record folder and reads the two labels after one showing. The first label
// counts only files directly in Record, the second every file below it, both divided by 1048576.
// For example, 1572864 bytes is 1.5 MB, and the 1048576-byte file in old/ adds 1 MB to the second
// label only, giving 2.5.
TEST_F(SettingsWindowTest, FolderSizesInMegabytes) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::uintmax_t>> files; // under the exe folder
        bool makeRecord;
        QString direct, all;
    };
    // A 1-byte file gives 1/1048576 = 9.5367431640625E-7, in exponent form. 12345678 bytes gives
    // 11.77375602722168..., cut to 15 significant digits. In the hidden case, .cache is skipped
    // whole, so .part alone makes 1 MB direct and 1 + 2 = 3 MB in all. 3221225472 bytes is 3072 MB
    // and the second file 4097 MB, 7169 in all, totals that need more than 32 bits.
    const std::vector<Case> cases = {
        {"no record folder", {}, false, QStringLiteral("0 MBytes"), QStringLiteral("0 MBytes")},
        {"empty record folder", {}, true, QStringLiteral("0 MBytes"), QStringLiteral("0 MBytes")},
        {"1.5 MB here, 1 MB in a sub-folder",
         {{"Record/a.ts", 1572864}, {"Record/old/b.ts", 1048576}},
         true,
         QStringLiteral("1.5 MBytes"),
         QStringLiteral("2.5 MBytes")},
        {"one byte",
         {{"Record/x.ts", 1}},
         true,
         QStringLiteral("9.5367431640625E-7 MBytes"),
         QStringLiteral("9.5367431640625E-7 MBytes")},
        {"15 significant digits",
         {{"Record/x.ts", 12345678}},
         true,
         QStringLiteral("11.7737560272217 MBytes"),
         QStringLiteral("11.7737560272217 MBytes")},
        {"hidden sub-folder never counted, hidden file counted",
         {{"Record/.cache/big.ts", 5242880}, {"Record/.part", 1048576}, {"Record/d/e/f.ts", 2097152}},
         true,
         QStringLiteral("1 MBytes"),
         QStringLiteral("3 MBytes")},
        {"past 2 GiB and 4 GiB",
         {{"Record/long.ts", 3221225472ull}, {"Record/day/longer.ts", 4294967296ull + 1048576}},
         true,
         QStringLiteral("3072 MBytes"),
         QStringLiteral("7169 MBytes")},
    };
    // Removing Record first keeps files of an earlier case out of this one, and gives the first
    // case no Record folder at all.
    for (const Case& c : cases) {
        fs::remove_all(folder.path() + "Record");
        if (c.makeRecord)
            fs::create_directory(folder.path() + "Record");
        for (const auto& [name, size] : c.files)
            makeFile(name, size);
        // A new window per case, shown once, so the labels reflect the folder as it now is.
        SettingsWindow settingsWindow(fake.platform, settings);
        showModal(settingsWindow);
        EXPECT_EQ(child<QLabel>(settingsWindow, "topLevelSizeLabel")->text(), c.direct) << c.what;
        EXPECT_EQ(child<QLabel>(settingsWindow, "recursiveSizeLabel")->text(), c.all) << c.what;
    }
}

// The same window is shown twice, and the second showing must include the file added in between.
// So sizes are read at each showing, not at construction. The French locale makes the decimal
// separator a comma.
TEST_F(SettingsWindowTest, SizesUseTheLocaleDecimalSeparatorAndRefreshAtEachShowing) {
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    makeFile("Record/a.ts", 1572864);
    SettingsWindow settingsWindow(fake.platform, settings);
    showModal(settingsWindow);
    EXPECT_EQ(child<QLabel>(settingsWindow, "topLevelSizeLabel")->text(), QStringLiteral("1,5 MBytes"));
    makeFile("Record/sub/b.ts", 1048576);
    showModal(settingsWindow);
    EXPECT_EQ(child<QLabel>(settingsWindow, "recursiveSizeLabel")->text(), QStringLiteral("2,5 MBytes"));
}

// Up to 15 significant digits, with trailing zeros and a bare point dropped. 0.0001 stays plain
// but 0.00001 becomes 1E-5. 9999999999999999 rounds to 1E16, and large values like it use an
// exponent. The last value's fraction rounds up to 8796093022208.
TEST(GeneralFloatText, FifteenDigitsAndTheExponentForm) {
    const std::vector<std::pair<long double, const char*>> cases = {
        {0.0L, "0"},
        {1.5L, "1.5"},
        {100.0L, "100"},
        {-2.5L, "-2.5"},
        {0.0001L, "0.0001"},
        {0.00012345L, "0.00012345"},
        {0.00001L, "1E-5"},
        {1.0L / 1048576.0L, "9.5367431640625E-7"},
        {12345678.0L / 1048576.0L, "11.7737560272217"},
        {2.0L / 3.0L, "0.666666666666667"},
        {999999999999999.0L, "999999999999999"},
        {9999999999999999.0L, "1E16"},
        {123456789012345678.0L, "1.23456789012346E17"},
        {8796093022207.99999904632568359375L, "8796093022208"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(velmora::generalFloatText(value), QString::fromLatin1(text)) << text;
}

// In the first block the recorder is installed: the group and its first two choices are enabled,
// the third is not. In the second it is not installed: the whole record group is disabled, while
// the connect group stays usable.
TEST_F(SettingsWindowTest, RecordModeChoicesFollowTheWgetFlag) {
    {
        SettingsWindow settingsWindow(fake.platform, settings);
        settingsWindow.setRecorderInstalled(true);
        showModal(settingsWindow, [](SettingsWindow& f) {
            EXPECT_TRUE(child<velmora::ui::RadioGroup>(f, "recordModeGroup")->isEnabled());
            EXPECT_TRUE(child<velmora::ui::RadioGroup>(f, "recordModeGroup")->button(0)->isEnabled());
            EXPECT_TRUE(child<velmora::ui::RadioGroup>(f, "recordModeGroup")->button(1)->isEnabled());
            EXPECT_FALSE(child<velmora::ui::RadioGroup>(f, "recordModeGroup")->button(2)->isEnabled());
            EXPECT_TRUE(child<velmora::ui::RadioGroup>(f, "connectModeGroup")->isEnabled());
        });
    }
    {
        SettingsWindow settingsWindow(fake.platform, settings);
        settingsWindow.setRecorderInstalled(false);
        // A selection made before showing survives, and the disabled group ignores a click on
        // choice 0.
        child<velmora::ui::RadioGroup>(settingsWindow, "recordModeGroup")->setItemIndex(1);
        showModal(settingsWindow, [](SettingsWindow& f) {
            EXPECT_FALSE(child<velmora::ui::RadioGroup>(f, "recordModeGroup")->isEnabled());
            for (int i = 0; i < 3; ++i)
                EXPECT_FALSE(child<velmora::ui::RadioGroup>(f, "recordModeGroup")->button(i)->isEnabled())
                    << i;
            child<velmora::ui::RadioGroup>(f, "recordModeGroup")->button(0)->click();
            EXPECT_EQ(child<velmora::ui::RadioGroup>(f, "recordModeGroup")->itemIndex(), 1)
                << "a disabled group takes no click";
            EXPECT_TRUE(child<velmora::ui::RadioGroup>(f, "connectModeGroup")->isEnabled());
        });
        // Once disabled, the group stays so, even when the flag changes.
        settingsWindow.setRecorderInstalled(true);
        // A plain showing with the flag now true still leaves the group disabled.
        showModal(settingsWindow);
        EXPECT_FALSE(child<velmora::ui::RadioGroup>(settingsWindow, "recordModeGroup")->isEnabled());
    }
}

// Index 2, set before showing, is displayed checked even though its button is disabled. After
// choosing 0, clicking button 2 leaves the index at 0, so the third choice only comes from a value
// set before showing.
TEST_F(SettingsWindowTest, StoredThirdChoiceShowsButCannotBeChosenAgain) {
    SettingsWindow settingsWindow(fake.platform, settings);
    settingsWindow.setRecorderInstalled(true);
    child<velmora::ui::RadioGroup>(settingsWindow, "recordModeGroup")->setItemIndex(2);
    showModal(settingsWindow, [](SettingsWindow& f) {
        EXPECT_EQ(child<velmora::ui::RadioGroup>(f, "recordModeGroup")->itemIndex(), 2);
        EXPECT_TRUE(child<velmora::ui::RadioGroup>(f, "recordModeGroup")->button(2)->isChecked());
        child<velmora::ui::RadioGroup>(f, "recordModeGroup")->button(0)->click();
        EXPECT_EQ(child<velmora::ui::RadioGroup>(f, "recordModeGroup")->itemIndex(), 0);
        child<velmora::ui::RadioGroup>(f, "recordModeGroup")->button(2)->click();
        EXPECT_EQ(child<velmora::ui::RadioGroup>(f, "recordModeGroup")->itemIndex(), 0);
    });
}

// Uses show() instead of a modal showing, so the test can move the focus itself. The window is
// made active and events are processed so setFocus takes effect; the assertion on the save button
// confirms this before the real step.
TEST_F(SettingsWindowTest, FocusEnteringTheRecordGroupWithoutWget) {
    SettingsWindow settingsWindow(fake.platform, settings);
    settingsWindow.setRecorderInstalled(false);
    settingsWindow.show();
    QApplication::setActiveWindow(&settingsWindow);
    child<QPushButton>(settingsWindow, "saveButton")->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), child<QPushButton>(settingsWindow, "saveButton"));
    // Enabled again by hand, to let the focus in as it could before the first showing.
    child<velmora::ui::RadioGroup>(settingsWindow, "recordModeGroup")->setEnabled(true);
    // Focus entering a record-mode button without the recorder shows exactly one message box and
    // disables the group again.
    child<velmora::ui::RadioGroup>(settingsWindow, "recordModeGroup")->button(0)->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(Dialogs::shown().size(), 1u);
    EXPECT_EQ(Dialogs::shown()[0].kind, DialogKind::Message);
    EXPECT_EQ(Dialogs::shown()[0].text, QStringLiteral("WGET MODLUE NOT Installed!"));
    EXPECT_FALSE(child<velmora::ui::RadioGroup>(settingsWindow, "recordModeGroup")->isEnabled());

    // With wget the focus comes and goes freely.
    Dialogs::clearShown();
    // With the flag true, the same focus move shows no box and leaves the group enabled.
    settingsWindow.setRecorderInstalled(true);
    child<velmora::ui::RadioGroup>(settingsWindow, "recordModeGroup")->setEnabled(true);
    child<QPushButton>(settingsWindow, "saveButton")->setFocus();
    child<velmora::ui::RadioGroup>(settingsWindow, "recordModeGroup")->button(1)->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(Dialogs::shown().empty());
    EXPECT_TRUE(child<velmora::ui::RadioGroup>(settingsWindow, "recordModeGroup")->isEnabled());
    // Hidden by hand, because it was not shown modally.
    settingsWindow.hide();
}

// The config already holds other keys. Each save keeps them byte for byte, with their CRLF line
// ends, and writes Rec Mode then Connect Mode after them, replacing those two in place on the next
// save.
TEST_F(SettingsWindowTest, EveryCloseSavesBothModes) {
    writeBytes(config(), "[Settings]\r\nIP=192.168.0.3\r\nPass=pw\r\nVidMode=Normal\r\n");
    SettingsWindow settingsWindow(fake.platform, settings);
    // The close box: nothing selected gives -1.
    showModal(settingsWindow);
    // No selection is saved as -1 for both modes.
    EXPECT_EQ(
        readBytes(config()),
        "[Settings]\r\nIP=192.168.0.3\r\nPass=pw\r\nVidMode=Normal\r\nRec Mode=-1\r\nConnect Mode=-1\r\n");
    // "Save Settings>>" saves and closes.
    showModal(settingsWindow, [](SettingsWindow& f) {
        // Choice 1 in each group. The save button writes and hides the window while the hook is
        // still running.
        child<velmora::ui::RadioGroup>(f, "recordModeGroup")->button(1)->click();
        child<velmora::ui::RadioGroup>(f, "connectModeGroup")->button(1)->click();
        child<QPushButton>(f, "saveButton")->click();
        EXPECT_FALSE(f.isVisible());
    });
    EXPECT_EQ(
        readBytes(config()),
        "[Settings]\r\nIP=192.168.0.3\r\nPass=pw\r\nVidMode=Normal\r\nRec Mode=1\r\nConnect Mode=1\r\n");
    EXPECT_TRUE(errors().empty());

    // The window wrote the user's choices into the settings, and what was saved loads back.
    EXPECT_EQ(settings.recordMode, velmora::RecordMode::SilentRecord);
    EXPECT_EQ(settings.connectMode, velmora::ConnectMode::Automatic);
    velmora::ProgramSettings loaded;
    velmora::readSettings(config(), loaded);
    EXPECT_EQ(loaded.recordMode, velmora::RecordMode::SilentRecord);
    EXPECT_EQ(loaded.connectMode, velmora::ConnectMode::Automatic);

    // A window opened on loaded settings shows them.
    SettingsWindow next(fake.platform, loaded);
    showModal(next, [](SettingsWindow& f) {
        EXPECT_EQ(child<velmora::ui::RadioGroup>(f, "recordModeGroup")->itemIndex(), 1);
        EXPECT_EQ(child<velmora::ui::RadioGroup>(f, "connectModeGroup")->itemIndex(), 1);
    });
}

// No config exists yet, so the close creates one holding only the section and the two keys. It is
// readable and writable by its owner alone (0600).
TEST_F(SettingsWindowTest, AFirstRunFileIsCreatedForItsOwnerOnly) {
    SettingsWindow settingsWindow(fake.platform, settings);
    showModal(settingsWindow);
    EXPECT_EQ(readBytes(config()), "[Settings]\r\nRec Mode=-1\r\nConnect Mode=-1\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(config().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The file is made read-only, so every save fails. The save button reports it and leaves the
// window open; the close that follows tries again and reports it a second time, leaving the file
// unchanged. The message is "Unable to write to ", the file's path and a full stop.
TEST_F(SettingsWindowTest, AFailedSaveIsReportedAndTheWindowStillCloses) {
    const std::string before = "[Settings]\r\nIP=1\r\nRec Mode=0\r\nConnect Mode=0\r\n";
    writeBytes(config(), before);
    ::chmod(config().c_str(), 0444);
    const QString message =
        QStringLiteral("Unable to write to ") + QString::fromStdString(config()) + QLatin1Char('.');

    // Collects the warnings written during the rest of the test.
    velmora::testing::VelmoraWarnings warnings;
    SettingsWindow settingsWindow(fake.platform, settings);
    showModal(settingsWindow, [&](SettingsWindow& f) {
        child<velmora::ui::RadioGroup>(f, "recordModeGroup")->button(1)->click();
        child<QPushButton>(f, "saveButton")->click();
        EXPECT_TRUE(f.isVisible()) << "the save failed: the button's handler stops before closing";
        ASSERT_EQ(errors().size(), 1u);
        EXPECT_EQ(errors()[0], message);
        // The box belongs to the window that shows it, in front of it.
        EXPECT_EQ(Dialogs::shown().back().owner, &f);
    });
    EXPECT_FALSE(settingsWindow.isVisible());
    ASSERT_EQ(errors().size(), 2u) << "the close tried again and said so";
    EXPECT_EQ(errors()[1], message);
    // Neither attempt changed the file.
    EXPECT_EQ(readBytes(config()), before);
    // Each failed save is said on standard error too.
    const QString warning =
        QStringLiteral("The setting \"Rec Mode\" could not be saved: Unable to write to ") +
        QString::fromStdString(config());
    // One warning per failed save, each naming Rec Mode.
    EXPECT_EQ(warnings.messages, (std::vector<QString>{warning, warning}));

    // A read-only folder without the file: the same, and no file appears.
    TempFolder other;
    // The owner may read and enter the new folder but not write in it, so no file can be created
    // there.
    fs::permissions(other.path(), fs::perms::owner_read | fs::perms::owner_exec);
    // Windows built from here on look for config.ini in that folder.
    fake.folders.exe = other.path();
    Dialogs::clearShown();
    SettingsWindow locked(fake.platform, settings);
    // A showing without pressing save, so the single error comes from the close alone.
    showModal(locked);
    EXPECT_FALSE(locked.isVisible());
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0], QStringLiteral("Unable to write to ") + QString::fromStdString(other.path()) +
                               QStringLiteral("config.ini."));
    EXPECT_FALSE(fs::exists(other.path() + "config.ini"));
}
