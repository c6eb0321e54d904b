/*
 * Tests the program's start-up against ProgramTest's fake platform, in three stages. Creating the
 * windows fills the folders and removes a leftover backup. Showing the main window reads the
 * settings, prepares the "upd" and "Record" folders, writes the player profile and runs a gate on
 * the player library's version, which either enables Connect or shows the installer. Activating
 * the window loads the idle page and connects only in automatic mode. Each case arranges settings,
 * files and fake state first, then calls createWindows and show (or detectPlayer alone), and
 * checks the recorded dialogs, widgets and files.
 */
#include "find_child.h"
#include "program_fixture.h"

#include "platform/failure.h"
#include "playback/player_profile.h"
#include "ui/effect_label.h"
#include "ui/radio_group.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <stdexcept>

namespace velmora::testing {
namespace {

using ui::DialogKind;

// Settings that get through the whole start-up in manual mode: "Rec Mode" is a number, and
// "Connect Mode" 0 means no automatic connect. Port 1 on the loopback address refuses connections,
// so any connect fails at once.
const std::map<std::string, std::string> kManualSettings = {{"IP", "127.0.0.1:1"},
                                                            {"Pass", "dreambox"},
                                                            {"VidMode", "Normal"},
                                                            {"Rec Mode", "0"},
                                                            {"Connect Mode", "0"}};

class Startup : public ProgramTest {
protected:
    std::string profile() const { return fake.folders.appData + "vlc/vlcrc"; }
    // The detection and the gate each record one modal "ModuleInstallerWindow", so a run with no
    // player and an unsupported library counts 2.
    int installerShown() const { return count(DialogKind::Modal, QStringLiteral("ModuleInstallerWindow")); }
    // The idle view loads main.htm from the exe folder (the view takes the address on its own time).
    bool showsIdlePage() {
        // The view sets its address asynchronously, so the check polls for up to 10 seconds
        // instead of reading url() once.
        const QUrl idle = QUrl::fromLocalFile(QString::fromStdString(exe + "main.htm"));
        return QTest::qWaitFor([&] { return child<QWebEngineView>(*mainWindow, "idleView")->url() == idle; },
                               10000);
    }
};

// The idle page as the program ships it: its wave runs along the whole
// bottom edge of the view.
TEST_F(Startup, TheIdlePagesWaveSpansTheWholeView) {
    // VELMORA_SOURCE_DIR is a string literal, so the path is built by literal concatenation at
    // compile time.
    std::filesystem::copy_file(VELMORA_SOURCE_DIR "/data/main.htm", exe + "main.htm");
    createWindows();
    mainWindow->show(); // the show handler: start-up
    activate();
    ASSERT_TRUE(showsIdlePage());
    auto* view = child<QWebEngineView>(*mainWindow, "idleView");
    std::string edges;
    // The outer wait retries for up to 10 seconds. Each try runs the script asynchronously and
    // waits up to 5 seconds for its callback, and an empty result means the wave is absent or the
    // document is not yet complete, so it tries again.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            bool done = false;
            view->page()->runJavaScript(
                QStringLiteral("(function () { var w = document.querySelector('.wave');"
                               " if (!w || document.readyState !== 'complete') return '';"
                               " var r = w.getBoundingClientRect();"
                               " return [r.left, r.right, r.bottom, window.innerWidth, "
                               "window.innerHeight].join(','); })()"),
                [&](const QVariant& v) {
                    edges = v.toString().toStdString();
                    done = true;
                });
            if (!QTest::qWaitFor([&] { return done; }, 5000))
                return false;
            return !edges.empty();
        },
        10000));
    const int width = view->width();
    const int height = view->height();
    // The script joins left, right, bottom, innerWidth and innerHeight. For an 800 by 600 view the
    // expected text is "0,800,600,800,600": the wave starts at the left edge, reaches the right
    // edge and sits on the bottom edge.
    EXPECT_EQ(edges, "0," + std::to_string(width) + "," + std::to_string(height) + "," +
                         std::to_string(width) + "," + std::to_string(height));
}

TEST_F(Startup, CreationFillsTheFoldersAndDeletesTheLeftoverBackup) {
    // The ".bak" file sits next to a file of the program's own name, and only the backup must be
    // gone after creation.
    const std::string backup = exe + "Velmora Player Ultra Light By TORMIVEN.bak";
    std::ofstream(backup) << "the previous program";
    std::ofstream(exe + "Velmora Player Ultra Light By TORMIVEN") << "this program";

    createWindows();

    EXPECT_FALSE(exists(backup));
    EXPECT_TRUE(exists(exe + "Velmora Player Ultra Light By TORMIVEN"));
    EXPECT_EQ(mainWindow->exeFolder(), exe);
    EXPECT_EQ(mainWindow->programFilesFolder(), "/usr");
    EXPECT_EQ(mainWindow->tempFolder(), exe + "tmp/");
    // Read together with profile(), this shows the profile folder is the application-data folder
    // plus "vlc/". Here that gives exe + "config/" + "vlc/".
    EXPECT_EQ(mainWindow->playerProfileFolder(), exe + "config/vlc/");
    EXPECT_TRUE(ui::Dialogs::shown().empty()) << dialogs();
}

// With both lookups empty, the profile folder falls back to the bare "vlc/" suffix and the
// program-files folder stays "".
TEST_F(Startup, FolderLookupsThatFindNothingLeaveTheirHoldersEmpty) {
    fake.folders.programFiles.clear();
    fake.folders.appData.clear();
    createWindows();
    EXPECT_EQ(mainWindow->programFilesFolder(), "");
    EXPECT_EQ(mainWindow->playerProfileFolder(), "vlc/");
}

TEST_F(Startup, ShowSetsCaptionLockTextWgetFlagSettingsFoldersAndProfile) {
    writeSettings({{"IP", "192.168.0.12"},
                   {"Pass", "s3cret"},
                   {"VidMode", "Normal"},
                   {"Rec Mode", "2"},
                   {"Connect Mode", "0"}});
    // Binary mode keeps the CRLF endings and the UTF-8 bytes of the accented name, so lockText()
    // must return the file byte for byte.
    const std::string lockList = "  News Channel\r\n  Caf\xc3\xa9 TV\r\n";
    std::ofstream(exe + "lst.lck", std::ios::binary) << lockList;

    for (const bool wget : {true, false}) {
        SCOPED_TRACE(wget ? "wget on PATH" : "no wget");
        // recorderInstalled() follows whether "wget" is on the path, and is expected to hold a
        // value in both runs.
        fake.launcher.onPath =
            wget ? std::vector<std::string>{"vlc", "wget"} : std::vector<std::string>{"vlc"};
        createWindows();
        show();
        EXPECT_EQ(mainWindow->windowTitle(),
                  QStringLiteral(
                      "DreamBox Velmora Player PluS Ultra Light Edition By TORMIVEN v3.0 Build 21042010"));
        EXPECT_EQ(mainWindow->lockText(), lockList);
        EXPECT_EQ(settingsWindow->recorderInstalled(), std::optional<bool>(wget));
        EXPECT_EQ(child<QLineEdit>(*mainWindow, "receiverAddressEdit")->text(),
                  QStringLiteral("192.168.0.12"));
        EXPECT_EQ(child<QLineEdit>(*mainWindow, "receiverPasswordEdit")->text(), QStringLiteral("s3cret"));
        EXPECT_EQ(child<ui::RadioGroup>(*settingsWindow, "recordModeGroup")->itemIndex(), 2);
        EXPECT_TRUE(std::filesystem::is_directory(exe + "upd"));
        EXPECT_TRUE(std::filesystem::is_directory(exe + "Record"));
        EXPECT_TRUE(exists(profile()));
        EXPECT_TRUE(ui::Dialogs::shown().empty()) << dialogs();
    }
}

TEST_F(Startup, ProfileFollowsTheVideoModeOnlyForItsTwoExactNames) {
    std::string normal;
    std::string desktop;
    for (const char* mode : {"Normal", "Desktop", "desktop", "Normal ", ""}) {
        SCOPED_TRACE(std::string("VidMode '") + mode + "'");
        // The profile is removed before each mode, so its existence afterwards proves that this
        // run wrote it.
        std::filesystem::remove(profile());
        writeSettings({{"IP", "1.2.3.4"}, {"VidMode", mode}, {"Rec Mode", "0"}, {"Connect Mode", "0"}});
        createWindows();
        show();
        const std::string name = mode;
        // Only the exact names write a profile. "desktop", "Normal " with a trailing blank and ""
        // write none, yet Connect is still enabled.
        if (name == "Normal" || name == "Desktop") {
            ASSERT_TRUE(exists(profile()));
            (name == "Normal" ? normal : desktop) = read(profile());
        } else {
            EXPECT_FALSE(exists(profile()));
        }
        // The rest of the start-up goes on either way.
        EXPECT_TRUE(child<QPushButton>(*mainWindow, "connectButton")->isEnabled());
    }
    EXPECT_FALSE(normal.empty());
    // The two modes write different profiles, and the Normal one is not empty.
    EXPECT_NE(normal, desktop);
}

TEST_F(Startup, GateEnablesConnectOnlyForSupportedPlayerLibraries) {
    struct Case {
        const char* version;
        bool supported;
    };
    // Accepted: exactly "1.0.5", exactly "0.8.6b", and "3.0." followed by digits, such as "3.0.0"
    // and "3.0.9999". Near misses like "1.0.50", "3.0.", "3.0.24a", "3.0.-1", "3.1.0" and "30.0.1"
    // are rejected, and so is the empty version.
    const Case cases[] = {
        {"1.0.5", true},   {"0.8.6b", true},   {"3.0.24", true},  {"3.0.0", true},   {"3.0.9999", true},
        {"", false},       {"1.0.4", false},   {"0.8.6", false},  {"1.0.50", false}, {"3.0.", false},
        {"3.0.x", false},  {"3.0.24a", false}, {"3.0.-1", false}, {"3.1.0", false},  {"2.2.8", false},
        {"30.0.1", false}, {"4.0.0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("library version '") + c.version + "'");
        ui::Dialogs::clearShown();
        fake.playerLibrary.value = c.version;
        writeSettings(kManualSettings);
        createWindows();
        show();
        // The label shows the version as raw bytes, even when it is empty or rejected.
        EXPECT_EQ(child<ui::EffectLabel>(*mainWindow, "channelLabel")->bytes(),
                  std::string("Lib version: ") + c.version);
        EXPECT_EQ(child<QPushButton>(*mainWindow, "connectButton")->isEnabled(), c.supported);
        // The warning image is hidden exactly when Connect is enabled, and the installer appears
        // once only for a rejected version.
        EXPECT_EQ(child<QLabel>(*mainWindow, "libraryWarningImage")->isHidden(), c.supported);
        EXPECT_EQ(installerShown(), c.supported ? 0 : 1) << dialogs();
        EXPECT_EQ(countKind(DialogKind::Error) + countKind(DialogKind::Message), 0) << dialogs();
    }
}

TEST_F(Startup, MissingPlayerShowsTheInstallerAtDetectionAndAgainAtTheGate) {
    fake.launcher.onPath = {"wget"};
    fake.playerLibrary.value = "";
    writeSettings(kManualSettings);
    createWindows();
    show();
    // No "vlc" on the path and no library version: the detection opens the installer, and the gate
    // opens it a second time.
    EXPECT_EQ(installerShown(), 2) << dialogs();
    EXPECT_FALSE(child<QPushButton>(*mainWindow, "connectButton")->isEnabled());
}

TEST_F(Startup, GateFailuresAreShownAsTheirOwnMessages) {
    struct Case {
        std::function<void()> fail;
        QString message;
    };
    const Case cases[] = {
        {[] { throw IoFailure("disk gone"); }, QStringLiteral("IO error : disk gone")},
        {[] { throw DivByZeroFailure("Division by zero"); },
         QStringLiteral("Div by zero error : Division by zero")},
        {[] { throw std::runtime_error("odd"); }, QStringLiteral("Unknown error")},
        {[] { throw Failure("plain"); }, QStringLiteral("Unknown error")},
    };
    // "2.2.8" fails the gate, so the gate shows the installer, and the modal hook makes that
    // window throw.
    fake.playerLibrary.value = "2.2.8";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        ui::Dialogs::clearShown();
        writeSettings(kManualSettings);
        createWindows();
        // The installer window fails while the gate shows it.
        ui::Dialogs::setModalHook([&c](QDialog&) { c.fail(); });
        show();
        ui::Dialogs::setModalHook({});
        // IoFailure and DivByZeroFailure prefix their own text. Every other failure, including the
        // base Failure and a std::runtime_error, becomes "Unknown error". All of them are recorded
        // as messages, not errors.
        EXPECT_EQ(count(DialogKind::Message, c.message), 1) << dialogs();
        EXPECT_EQ(countKind(DialogKind::Error), 0) << dialogs();
        EXPECT_FALSE(child<QPushButton>(*mainWindow, "connectButton")->isEnabled());
    }
}

// A new account: the player has never run, so its profile folder (and the
// configuration folder above it) is missing. The start makes them and goes on.
TEST_F(Startup, AMissingProfileFolderIsMadeAndTheStartGoesOn) {
    writeSettings(kManualSettings);
    std::filesystem::remove_all(exe + "config");
    createWindows();
    show();
    EXPECT_TRUE(ui::Dialogs::shown().empty()) << dialogs();
    EXPECT_EQ(read(profile()), playback::profileBytes(playback::ProfileMode::Normal));
    // The new folder is made with owner-only permissions (owner_all, 0700), and the profile
    // written there holds the Normal mode's bytes.
    EXPECT_EQ(std::filesystem::status(exe + "config/vlc").permissions(), std::filesystem::perms::owner_all);
    EXPECT_TRUE(child<QPushButton>(*mainWindow, "connectButton")->isEnabled());
}

TEST_F(Startup, FailureBeforeTheGateEndsTheShowAndLeavesConnectDisabled) {
    struct Case {
        const char* name;
        std::function<void(Startup&)> arrange;
        // Start-up order, as the cases show it: settings parse, then the "upd" folder, then the
        // profile. Only a failure after "upd" leaves that folder made.
        bool updateChecked; // "upd" prepared
        bool profileWritten;
    };
    const Case cases[] = {
        {"first run without config.ini", [](Startup&) {}, false, false},
        {"mode that is not a number",
         [](Startup& t) {
             t.writeSettings(
                 {{"IP", "1.2.3.4"}, {"VidMode", "Normal"}, {"Rec Mode", "zero"}, {"Connect Mode", "1"}});
         },
         false, false},
        {"update folder that cannot be made",
         [](Startup& t) {
             t.writeSettings(kManualSettings);
             // A regular file named "upd" keeps the folder from being made.
             std::ofstream(t.exe + "upd") << "a file where the folder belongs";
         },
         false, false},
        {"profile folder that cannot be made",
         [](Startup& t) {
             t.writeSettings(kManualSettings);
             std::filesystem::remove_all(t.exe + "config");
             // A file named "config" keeps "config/vlc" from being made.
             std::ofstream(t.exe + "config") << "a file where the folder belongs";
         },
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::Dialogs::clearShown();
        // Each case starts from a bare exe folder holding only "tmp" and "config/vlc", so nothing
        // is left over from the previous case.
        std::filesystem::remove_all(exe);
        std::filesystem::create_directories(exe + "tmp");
        std::filesystem::create_directories(exe + "config/vlc");
        c.arrange(*this);
        createWindows();
        show();
        // Exactly one error per case, and then nothing the gate would do: Connect disabled,
        // warning image hidden, no installer.
        ASSERT_EQ(countKind(DialogKind::Error), 1) << dialogs();
        EXPECT_EQ(std::filesystem::is_directory(exe + "upd"), c.updateChecked);
        EXPECT_EQ(exists(profile()), c.profileWritten);
        // The gate did not run.
        EXPECT_FALSE(child<QPushButton>(*mainWindow, "connectButton")->isEnabled());
        EXPECT_TRUE(child<QLabel>(*mainWindow, "libraryWarningImage")->isHidden());
        EXPECT_EQ(installerShown(), 0) << dialogs();
        // Activation still runs: the idle page is shown.
        activate();
        EXPECT_TRUE(showsIdlePage())
            << child<QWebEngineView>(*mainWindow, "idleView")->url().toString().toStdString();
    }
}

TEST_F(Startup, FirstRunWithoutSettingsReportsTheMissingRecordMode) {
    createWindows();
    show();
    // With no config.ini, "Rec Mode" reads as the empty string, and its integer conversion fails
    // with this text.
    EXPECT_EQ(count(DialogKind::Error, QStringLiteral("'' is not a valid integer value.")), 1) << dialogs();
    EXPECT_FALSE(child<QPushButton>(*mainWindow, "connectButton")->isEnabled());
}

TEST_F(Startup, ActivationShowsTheIdlePageAndConnectsOnlyInAutomaticMode) {
    for (const int mode : {0, 1}) {
        SCOPED_TRACE("connect mode " + std::to_string(mode));
        ui::Dialogs::clearShown();
        // Connecting writes tmp/lst.m3u, so removing the file first lets its existence show
        // whether a connect ran in this pass.
        std::filesystem::remove(exe + "tmp/lst.m3u");
        auto settings = kManualSettings;
        settings["Connect Mode"] = std::to_string(mode);
        writeSettings(settings);       // the receiver's port refuses connections
        fake.playerLibrary.value = ""; // the gate leaves Connect disabled
        createWindows();
        show();
        ASSERT_FALSE(child<QPushButton>(*mainWindow, "connectButton")->isEnabled());
        // Clears the installer dialogs that show recorded, so the snapshot taken after activation
        // holds only activation's own dialogs.
        ui::Dialogs::clearShown();

        activate();

        const auto shown = ui::Dialogs::shown();
        EXPECT_TRUE(showsIdlePage())
            << child<QWebEngineView>(*mainWindow, "idleView")->url().toString().toStdString();
        if (mode == 0) {
            EXPECT_TRUE(shown.empty()) << dialogs();
            EXPECT_FALSE(exists(exe + "tmp/lst.m3u"));
            continue;
        }
        // Connect ran although its button is disabled, and said the receiver
        // cannot be reached, once; then the automatic start's request failed too.
        EXPECT_TRUE(exists(exe + "tmp/lst.m3u"));
        ASSERT_EQ(shown.size(), 2u) << dialogs();
        EXPECT_EQ(shown[0].kind, DialogKind::Message);
        EXPECT_EQ(shown[0].text, QStringLiteral("CONNECT YOUR DB"));
        EXPECT_EQ(shown[1].kind, DialogKind::Error);
        // 10061 is the error code the failed request reports when the refused port turns it away.
        EXPECT_TRUE(shown[1].text.contains(QStringLiteral("10061"))) << dialogs();
    }
}

// The activation handler runs at the first activation only: a modal window
// that closes gives the window its activation back, whether that happens
// after the handler or while it runs (the handler's own message boxes).
TEST_F(Startup, ActivationHandlerRunsOncePerRun) {
    // The two ways the activation can come back: after the handler has finished, or from inside it
    // while it is still running.
    enum class Again { AfterTheHandler, WhileTheHandlerRuns };
    for (const Again again : {Again::AfterTheHandler, Again::WhileTheHandlerRuns}) {
        SCOPED_TRACE(again == Again::AfterTheHandler ? "after the handler" : "while the handler runs");
        ui::Dialogs::clearShown();
        auto settings = kManualSettings;
        settings["Connect Mode"] = "1"; // every run of the handler connects, and says it cannot
        writeSettings(settings);
        createWindows();
        // A modal window opens and closes, and the main window is active again.
        const auto modalWindowCloses = [this] {
            // While the modal window is shown, it becomes the active window; making the main
            // window active again afterwards re-delivers an activation.
            ui::Dialogs::setModalHook([](QDialog& window) { QApplication::setActiveWindow(&window); });
            ui::Dialogs::showModal(*settingsWindow);
            ui::Dialogs::setModalHook({});
            QApplication::setActiveWindow(mainWindow);
            QApplication::processEvents();
        };
        bool inHandler = false;
        // The automatic start ends this player, so a handler that runs twice would not record 70
        // just once.
        fake.processes.running = {{70, "vlc"}}; // ended by the handler's automatic start
        fake.processes.terminated.clear();
        fake.events.onEntry = [&](const std::string& entry) {
            // inHandler fires the reentry only once, on the first "end vlc". Without the guard,
            // the modal close inside the handler could recurse.
            if (again == Again::WhileTheHandlerRuns && entry == "end vlc" && !inHandler) {
                inHandler = true;
                modalWindowCloses();
            }
        };

        mainWindow->show();
        QApplication::setActiveWindow(mainWindow);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return count(DialogKind::Message, QStringLiteral("CONNECT YOUR DB")) > 0; }, 10000))
            << dialogs();
        if (again == Again::WhileTheHandlerRuns) {
            EXPECT_TRUE(inHandler);
        }
        modalWindowCloses();
        // Gives any second activation time to run before the counts are checked.
        QTest::qWait(50);

        EXPECT_EQ(count(DialogKind::Message, QStringLiteral("CONNECT YOUR DB")), 1) << dialogs();
        EXPECT_EQ(fake.processes.terminated, std::vector<std::uint32_t>{70});
        // Clears the callback, because it captures this pass's locals by reference.
        fake.events.onEntry = {};
    }
}

class ThrowingLibrary : public PlayerLibrary {
public:
    std::function<void()> fail;
    std::string version() const override {
        // fail must be set before version() is called. The empty return is reached only when fail
        // does not throw.
        fail();
        return {};
    }
};

// The player detection of the start-up, alone.
class PlayerDetection : public ProgramTest {
protected:
    // The windows are created but never shown, so each test drives detectPlayer alone, without the
    // gate or activation.
    PlayerDetection() { createWindows(); }
};

TEST_F(PlayerDetection, AMissingPlayerOpensTheInstallerOnVlc) {
    fake.launcher.onPath = {"wget"};
    fake.playerLibrary.value = "";
    QString moduleWhileShown;
    // Reads the module selector while the installer is open. The expected value, "VLC", shows the
    // installer opens with VLC preselected.
    ui::Dialogs::setModalHook([&](QDialog&) {
        moduleWhileShown = child<QComboBox>(*moduleInstallerWindow, "moduleCombo")->currentText();
    });
    mainWindow->detectPlayer();
    EXPECT_EQ(child<ui::EffectLabel>(*mainWindow, "channelLabel")->text(), QStringLiteral("Lib version: "));
    ASSERT_EQ(ui::Dialogs::shown().size(), 1u);
    EXPECT_EQ(ui::Dialogs::shown()[0].kind, ui::DialogKind::Modal);
    EXPECT_EQ(ui::Dialogs::shown()[0].text, QStringLiteral("ModuleInstallerWindow"));
    EXPECT_EQ(moduleWhileShown, QStringLiteral("VLC"));
}

TEST_F(PlayerDetection, AnInstalledPlayerShowsItsVersionAndNoWindow) {
    fake.launcher.onPath = {"vlc"};
    fake.playerLibrary.value = "3.0.18";
    mainWindow->detectPlayer();
    EXPECT_EQ(child<ui::EffectLabel>(*mainWindow, "channelLabel")->text(),
              QStringLiteral("Lib version: 3.0.18"));
    EXPECT_TRUE(ui::Dialogs::shown().empty());
}

TEST_F(PlayerDetection, ALibraryFailureIsAMessageAndLeavesTheLabel) {
    const std::pair<std::function<void()>, const char*> failures[] = {
        {[] { throw IoFailure("Access denied"); }, "IO error : Access denied"},
        {[] { throw DivByZeroFailure("Division by zero"); }, "Div by zero error : Division by zero"},
        {[] { throw Failure("Invalid data type for 'Version'"); }, "Unknown error"},
    };
    fake.launcher.onPath = {};
    for (const auto& [fail, text] : failures) {
        ui::Dialogs::clearShown();
        ThrowingLibrary library;
        library.fail = fail;
        // The same fakes as the fixture, but with the throwing library. Windows built in each pass
        // start fresh.
        Platform platform{fake.folders,      fake.platform.files, fake.processes, fake.launcher,
                          library,           fake.clock,          fake.sound,     fake.desktopBackground,
                          fake.mediaControls};
        ProgramWindows windows(platform);
        // A label set beforehand that is still "before" afterwards proves the failed detection
        // left the label unchanged.
        child<ui::EffectLabel>(windows.mainWindow, "channelLabel")->setLabelText(QStringLiteral("before"));
        windows.mainWindow.detectPlayer();
        EXPECT_EQ(child<ui::EffectLabel>(windows.mainWindow, "channelLabel")->text(),
                  QStringLiteral("before"));
        ASSERT_EQ(ui::Dialogs::shown().size(), 1u);
        EXPECT_EQ(ui::Dialogs::shown()[0].kind, ui::DialogKind::Message);
        EXPECT_EQ(ui::Dialogs::shown()[0].text, QString::fromLatin1(text));
    }
}

} // namespace
} // namespace velmora::testing
