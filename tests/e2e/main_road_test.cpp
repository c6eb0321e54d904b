// The main road end to end: the real windows and platform services, the real
// browser view, the receiver simulator and the stand-in player and recorder
// first on PATH. Only the exe folder is moved into a scratch folder.
#include "app/program_windows.h"
#include "env_guard.h"
#include "fake_platform.h"
#include "find_child.h"
#include "gui_wait.h"
#include "http/client.h"
#include "platform/ini.h"
#include "receiver/channel_view.h"
#include "simulator.h"
#include "standin_log.h"
#include "temp_folder.h"
#include "ui/blinking_label.h"
#include "ui/dialogs.h"
#include "ui/effect_label.h"
#include "ui/radio_group.h"
#include "ui/status_bar.h"
#include "velmora_warnings.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QWebEnginePage>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <regex>
#include <set>

namespace velmora::testing {
namespace {

using ui::DialogKind;
using ui::ShownDialog;

class MainRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        exe = m_dir.path();
        temp = exe + "tmp/";
        QDir().mkpath(QString::fromStdString(temp));
        folders.exe = exe;
        folders.exeFile = exe + "Velmora Player Ultra Light By TORMIVEN";
        folders.temp = temp;
        folders.appData = exe + "config/";
        // A user who has run the player before has its profile folder.
        QDir().mkpath(QString::fromStdString(folders.appData + "vlc"));
        standins = std::make_unique<StandinSession>(exe + "standins.log");
        ui::Dialogs::clearShown();
        ui::Dialogs::setModalHook({});
    }

    void TearDown() override {
        if (mainWindow)
            mainWindow->close(); // ends the players and the recorder
        mainWindow = nullptr;
        windows.reset();
        standins.reset();
        if (sim)
            sim->stop();
    }

    void startSimulator(sim::Options options = {}) {
        options.streamRate = 200000;
        sim = std::make_unique<sim::Simulator>(std::move(options));
        sim->start();
    }

    std::string receiverAddress() const { return "127.0.0.1:" + std::to_string(sim->receiverPort()); }

    // Settings as a returning user has them; the update server is the simulator's.
    void writeSettings(const std::string& address, int recordMode, const std::string& password = "dreambox") {
        const std::string ini = exe + "config.ini";
        writeProfileString(ini, "Settings", "IP", address);
        writeProfileString(ini, "Settings", "Pass", password);
        writeProfileString(ini, "Settings", "VidMode", "Normal");
        writeProfileString(ini, "Settings", "Rec Mode", std::to_string(recordMode));
        writeProfileString(ini, "Settings", "Connect Mode", "0");
        writeProfileString(ini, "Settings", "Update Server",
                           "http://127.0.0.1:" + std::to_string(sim->updatePort()));
        writeProfileString(ini, "Settings", "Update Key", sim->updateKey());
    }

    // The program as its entry builds it, shown and activated.
    void startProgram() {
        Platform& sys = systemPlatform();
        platform = std::make_unique<Platform>(Platform{folders, sys.files, sys.processes, sys.launcher,
                                                       sys.playerLibrary, sys.clock, sys.sound,
                                                       sys.desktopBackground, sys.mediaControls});
        windows = std::make_unique<ProgramWindows>(*platform);
        mainWindow = &windows->mainWindow;
        moduleInstallerWindow = &windows->moduleInstallerWindow;
        parentalLockWindow = &windows->parentalLockWindow;
        settingsWindow = &windows->settingsWindow;
        // Connected after the window's own handler, so this runs once that
        // handler has finished with the document.
        QObject::connect(child<ChannelView>(*mainWindow, "channelView"), &ChannelView::documentComplete,
                         [this] { ++handled; });
        mainWindow->show();
        mainWindow->activateWindow();
        QApplication::setActiveWindow(mainWindow);
        // The first activation has run once the idle view was sent to its page.
        ASSERT_TRUE(
            waitFor([&] { return !child<QWebEngineView>(*mainWindow, "idleView")->url().isEmpty(); }));
    }

    void connect() {
        const int before = handled;
        mainWindow->connectToReceiver();
        // The channel page and its command frame complete.
        ASSERT_TRUE(waitFor([&] {
            return child<ui::EffectLabel>(*mainWindow, "channelLabel")->bytes().rfind("  ", 0) == 0;
        }));
        // The page's own scripts are loaded.
        ASSERT_TRUE(
            waitFor([&] { return script(QStringLiteral("typeof selector === 'function'")) == "true"; }));
        // Both documents of the page (the page and its player command frame) are handled.
        ASSERT_TRUE(waitFor([&] { return handled >= before + 2; }));
    }

    std::string script(const QString& code) {
        std::string result;
        bool done = false;
        child<ChannelView>(*mainWindow, "channelView")->page()->runJavaScript(code, [&](const QVariant& v) {
            result = v.toString().toStdString();
            done = true;
        });
        waitFor([&] { return done; }, std::chrono::seconds(5));
        return result;
    }

    // Picks a channel of the first bouquet in the receiver's own page and
    // waits until the document it completes (the player command frame) has
    // been handled.
    void pick(int channel) {
        const int before = handled;
        bool done = false;
        child<ChannelView>(*mainWindow, "channelView")
            ->page()
            ->runJavaScript(QStringLiteral("var s = selector().channel; s.selectedIndex = %1;"
                                           " s.dispatchEvent(new Event('change')); true")
                                .arg(channel),
                            [&](const QVariant&) { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }));
        ASSERT_TRUE(waitFor([&] { return handled > before; }));
    }

    std::vector<StandinRun> runs(const std::string& program) const {
        std::vector<StandinRun> out;
        for (const auto& r : readStandinLog(standins->logFile()))
            if (r.program == program)
                out.push_back(r);
        return out;
    }
    int running(const std::string& program) const {
        int n = 0;
        for (const auto& r : runs(program))
            n += !processEnded(r.pid);
        return n;
    }
    bool anyRun(const std::string& program, std::size_t from, const std::vector<std::string>& args) const {
        const auto all = runs(program);
        return std::any_of(all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end(),
                           [&](const StandinRun& r) { return r.args == args; });
    }
    // Players started since the `from`th that were given a stream address.
    int relayedRuns(std::size_t from) const {
        const auto all = runs("vlc");
        return static_cast<int>(std::count_if(
            all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end(),
            [](const StandinRun& r) { return r.args.size() == 3 && r.args[2].rfind("http://", 0) == 0; }));
    }
    std::vector<std::string> liveArgs() const { return {"-I", "dummy", temp + "lst.m3u"}; }
    std::size_t messages(const char* text) const {
        return std::count_if(ui::Dialogs::shown().begin(), ui::Dialogs::shown().end(),
                             [&](const ShownDialog& d) {
                                 return d.kind == DialogKind::Message && d.text == QString::fromUtf8(text);
                             });
    }
    std::string runsText(const std::string& program) const {
        std::string out;
        for (const auto& r : runs(program)) {
            out += std::to_string(r.pid) + (processEnded(r.pid) ? " ended:" : " running:");
            for (const auto& a : r.args)
                out += " " + a;
            out += "\n";
        }
        return out + errorTexts();
    }
    // The texts of every error box shown, for the failure message.
    std::string errorTexts() const {
        std::string out;
        for (const auto& d : ui::Dialogs::shown())
            if (d.kind == DialogKind::Error)
                out += d.text.toStdString() + "\n";
        return out;
    }
    std::size_t errors() const {
        return std::count_if(ui::Dialogs::shown().begin(), ui::Dialogs::shown().end(),
                             [](const ShownDialog& d) { return d.kind == DialogKind::Error; });
    }

    TempFolder m_dir;
    std::string exe;
    std::string temp;
    FakeFolders folders;
    std::unique_ptr<StandinSession> standins;
    std::unique_ptr<sim::Simulator> sim;
    std::unique_ptr<Platform> platform;
    std::unique_ptr<ProgramWindows> windows;
    MainWindow* mainWindow = nullptr;
    ModuleInstallerWindow* moduleInstallerWindow = nullptr;
    ParentalLockWindow* parentalLockWindow = nullptr;
    SettingsWindow* settingsWindow = nullptr;
    int handled = 0; // documents of the channel view whose handler has run
};

TEST_F(MainRoadTest, ConnectShowsTheRefusalThenTheVersionAndPlaysTheCurrentChannel) {
    sim::Options options;
    options.behaviour.slowMs = 600; // long enough to watch the status bar while a request waits
    startSimulator(options);
    writeSettings(receiverAddress(), 1);
    startProgram();
    ASSERT_EQ(child<QLineEdit>(*mainWindow, "receiverAddressEdit")->text().toStdString(), receiverAddress());

    std::vector<QString> versions;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        const QString now = child<ui::PanelStatusBar>(*mainWindow, "statusBar")->panelText(2);
        if (versions.empty() || versions.back() != now)
            versions.push_back(now);
    });
    sampler.start(20);
    mainWindow->connectToReceiver();
    sampler.stop();

    EXPECT_EQ(systemPlatform().files.readFile(temp + "lst.m3u"),
              "http://root:dreambox@" + receiverAddress() + "/video.m3u\r\n");
    // The update check made the credential record, empty: the first
    // request's answer is the receiver's refusal page.
    const QString refusal =
        QStringLiteral("Db: <html><head><title>Error 401</title></head><body><h1>Error 401: "
                       "Unauthorized</h1></body></html>\n");
    ASSERT_FALSE(versions.empty());
    EXPECT_NE(std::find(versions.begin(), versions.end(), refusal), versions.end());
    EXPECT_EQ(child<ui::PanelStatusBar>(*mainWindow, "statusBar")->panelText(2),
              QStringLiteral("Db: release 1.0.9, 15.01.2006"));
    EXPECT_EQ(messages("CONNECT YOUR DB"), 0u);
    EXPECT_TRUE(child<QToolButton>(*mainWindow, "parentalLockButton")->isEnabled());

    // The page's documents complete: the player plays the current channel.
    ASSERT_TRUE(waitFor(
        [&] { return child<ui::EffectLabel>(*mainWindow, "channelLabel")->bytes() == "  Das Erste"; }));
    ASSERT_TRUE(waitFor([&] { return running("vlc") == 1; }));
    EXPECT_EQ(runs("vlc").back().args, liveArgs());
    EXPECT_EQ(child<ui::PanelStatusBar>(*mainWindow, "statusBar")->panelText(1),
              QStringLiteral("Channel:   Das Erste"));
    EXPECT_EQ(errors(), 0u) << errorTexts();
}

TEST_F(MainRoadTest, PickingAChannelRestartsThePlayerOnIt) {
    startSimulator();
    writeSettings(receiverAddress(), 1);
    startProgram();
    connect();
    ASSERT_TRUE(waitFor([&] { return running("vlc") == 1; }));
    const int before = runs("vlc").back().pid;

    pick(1); // ZDF
    ASSERT_TRUE(
        waitFor([&] { return child<ui::EffectLabel>(*mainWindow, "channelLabel")->bytes() == "  ZDF"; }));
    ASSERT_TRUE(waitFor([&] { return runs("vlc").back().pid != before && running("vlc") == 1; }));
    EXPECT_TRUE(waitForProcessEnd(before));
    EXPECT_EQ(runs("vlc").back().args, liveArgs());
    EXPECT_EQ(child<ui::PanelStatusBar>(*mainWindow, "statusBar")->panelText(1),
              QStringLiteral("Channel:   ZDF"));
    EXPECT_TRUE(child<QLabel>(*mainWindow, "lockedLabel")->isHidden());
    EXPECT_EQ(errors(), 0u) << errorTexts();
}

TEST_F(MainRoadTest, RecordModesStartTheRightProgramsAndFilesAppear) {
    startSimulator();
    writeSettings(receiverAddress(), 1);
    startProgram();
    ASSERT_EQ(settingsWindow->recorderInstalled(), true); // the stand-in recorder is on PATH
    connect();

    const std::string stream = "http://127.0.0.1:" + std::to_string(sim->streamPort()) + "/0,0065,006e,0078";
    struct Case {
        int mode;
        int channel; // of the first bouquet
    };
    for (const Case c : {Case{1, 1}, Case{0, 0}, Case{2, 1}}) {
        SCOPED_TRACE("record mode " + std::to_string(c.mode));
        child<ui::RadioGroup>(*settingsWindow, "recordModeGroup")->setItemIndex(c.mode);
        if (!child<QCheckBox>(*mainWindow, "autoRecordCheck")->isChecked())
            child<QCheckBox>(*mainWindow, "autoRecordCheck")->setChecked(true);
        ASSERT_TRUE(child<QToolButton>(*mainWindow, "stopRecordingButton")->isEnabled());
        const std::size_t wgetBefore = runs("wget").size();
        const std::size_t vlcBefore = runs("vlc").size();

        pick(c.channel);
        // The handler has run: the programs it started run under their own
        // names, and those it ended were asked to end.
        if (c.mode == 2) {
            EXPECT_EQ(runs("wget").size(), wgetBefore);
            EXPECT_TRUE(waitFor([&] { return running("wget") == 0; }));
            // The live player was ended, nothing replaces it.
            EXPECT_TRUE(waitFor([&] { return running("vlc") == 0; })) << runsText("vlc");
            continue;
        }
        ASSERT_TRUE(waitFor([&] { return runs("wget").size() == wgetBefore + 1; })) << runsText("wget");
        const StandinRun recorder = runs("wget").back();
        ASSERT_EQ(recorder.args.size(), 4u);
        if (c.channel == 1) {
            EXPECT_EQ(recorder.args[0], stream);
        }
        EXPECT_EQ(recorder.args[1], "'");
        EXPECT_EQ(recorder.args[2], "-O");
        EXPECT_EQ(recorder.args[3].rfind("Record/", 0), 0u);
        EXPECT_EQ(recorder.cwd + "/", exe);
        EXPECT_TRUE(waitFor([&] { return running("wget") == 1; })) << runsText("wget");
        const std::string file = exe + recorder.args[3];
        EXPECT_TRUE(waitFor([&] {
            return systemPlatform().files.fileExists(file) &&
                   systemPlatform().files.readFile(file).size() > 188;
        }));
        if (c.mode == 0) {
            // The player follows the recording through the relay.
            ASSERT_TRUE(waitFor([&] { return relayedRuns(vlcBefore) == 1; })) << runsText("vlc");
            const StandinRun player = runs("vlc").back();
            ASSERT_EQ(player.args.size(), 3u);
            EXPECT_EQ(player.args[0], "-I");
            EXPECT_EQ(player.args[1], "dummy");
            EXPECT_TRUE(std::regex_match(
                player.args[2],
                std::regex("http://127\\.0\\.0\\.1:[0-9]+/[0-9a-f]{32}/" + recorder.args[3].substr(7))))
                << player.args[2];
            EXPECT_EQ(player.cwd + "/", exe);
            // Only the playback player is left: the live one was ended.
            EXPECT_TRUE(waitFor([&] { return running("vlc") == 1; })) << runsText("vlc");
        } else {
            EXPECT_TRUE(waitFor([&] { return running("vlc") == 0; })) << runsText("vlc");
            EXPECT_EQ(relayedRuns(vlcBefore), 0) << runsText("vlc"); // the live player only
        }
        EXPECT_FALSE(child<ui::BlinkingLabel>(*mainWindow, "recordingLabel")->isHidden());
    }
    // Stop: the recorder ends.
    child<QToolButton>(*mainWindow, "stopRecordingButton")->click();
    EXPECT_TRUE(waitFor([&] { return running("wget") == 0; }));
    EXPECT_EQ(errors(), 0u) << errorTexts();
}

// A recorder that ends by itself (here its disk is full after 400 kB) ends the
// recording: REC stops, the status bar and standard error say why, and the
// player, which follows the file through the relay, has had all of it when
// the relay ends.
TEST_F(MainRoadTest, ARecorderThatEndsByItselfEndsTheRecordingAndItsPlayerHadAllOfIt) {
    const std::string played = exe + "played.ts";
    const EnvGuard recordBytes("VELMORA_STANDIN_RECORD_BYTES", "400000");
    const EnvGuard exitStatus("VELMORA_STANDIN_EXIT_STATUS", "3");
    const EnvGuard playedFile("VELMORA_STANDIN_PLAYED", played);
    VelmoraWarnings warnings;
    startSimulator();
    writeSettings(receiverAddress(), 0);
    startProgram();
    connect();
    child<QCheckBox>(*mainWindow, "autoRecordCheck")->setChecked(true);
    pick(1);

    ASSERT_TRUE(waitFor([&] { return runs("wget").size() == 1 && relayedRuns(0) == 1; })) << runsText("vlc");
    const StandinRun recorder = runs("wget").back();
    ASSERT_EQ(recorder.args.size(), 4u);
    const std::string recording = exe + recorder.args[3];
    ASSERT_TRUE(waitForProcessEnd(recorder.pid));
    ASSERT_TRUE(waitFor([&] { return !warnings.messages.empty(); }));
    const QString story =
        QStringLiteral("The recording %1 has ended: the recorder (wget) ended with exit status 3: "
                       "a file could not be written (is the disk full?).")
            .arg(QString::fromStdString(recorder.args[3].substr(7)));
    EXPECT_EQ(warnings.messages, std::vector<QString>{story});
    EXPECT_TRUE(child<ui::BlinkingLabel>(*mainWindow, "recordingLabel")->isHidden());
    EXPECT_EQ(child<ui::PanelStatusBar>(*mainWindow, "statusBar")->panelText(0),
              QStringLiteral("Recording ended"));
    EXPECT_EQ(child<ui::PanelStatusBar>(*mainWindow, "statusBar")->panelToolTip(0), story);

    // The relay gave the player every byte of the recording, then ended.
    EXPECT_TRUE(waitFor([&] {
        return systemPlatform().files.fileExists(played) &&
               systemPlatform().files.readFile(played).size() == 400000;
    })) << systemPlatform().files.readFile(played).size();
    EXPECT_EQ(systemPlatform().files.readFile(played), systemPlatform().files.readFile(recording));
    EXPECT_EQ(errors(), 0u) << errorTexts();
}

TEST_F(MainRoadTest, LockedChannelsAreRefused) {
    startSimulator();
    writeSettings(receiverAddress(), 1);
    systemPlatform().files.writeFile(exe + "lst.lck", "  News Channel\r\n\r\n");
    startProgram();
    connect();

    struct Case {
        int channel; // of the first bouquet
        const char* label;
    };
    // "News Channel", then "News", which lies inside that entry.
    for (const Case c : {Case{4, "  News Channel"}, Case{3, "  News"}}) {
        SCOPED_TRACE(c.label);
        pick(c.channel);
        EXPECT_EQ(child<ui::EffectLabel>(*mainWindow, "channelLabel")->bytes(), c.label);
        EXPECT_TRUE(child<QLabel>(*mainWindow, "lockedLabel")->isVisible());
        // A refused player may be ended before it has even logged its start.
        EXPECT_TRUE(waitFor([&] { return running("vlc") == 0; })) << runsText("vlc");
    }
    EXPECT_EQ(child<ui::EffectLabel>(*mainWindow, "channelLabel")->bytes(), "  News");

    pick(1); // ZDF is not on the list
    EXPECT_EQ(child<ui::EffectLabel>(*mainWindow, "channelLabel")->bytes(), "  ZDF");
    EXPECT_TRUE(waitFor([&] { return running("vlc") == 1; }));
    EXPECT_TRUE(child<QLabel>(*mainWindow, "lockedLabel")->isHidden());
}

TEST_F(MainRoadTest, UnreachableReceiverIsReportedOnceAndTheProgramGoesOn) {
    startSimulator();
    int nobody = 0;
    {
        sim::Simulator gone{sim::Options{}};
        gone.start();
        nobody = gone.receiverPort();
        gone.stop();
    }
    writeSettings("127.0.0.1:" + std::to_string(nobody), 1);
    startProgram();
    ui::Dialogs::clearShown();

    mainWindow->connectToReceiver();
    EXPECT_EQ(messages("CONNECT YOUR DB"), 1u);
    EXPECT_TRUE(child<QToolButton>(*mainWindow, "parentalLockButton")->isEnabled());
    // The view's error page completes; asking for the channel fails and is reported.
    EXPECT_TRUE(waitFor([&] { return handled == 1; }));
    EXPECT_EQ(errors(), 1u) << errorTexts();
    EXPECT_EQ(messages("CONNECT YOUR DB"), 1u);
    EXPECT_EQ(running("vlc"), 0);

    // The program goes on: with the right address the main road works.
    child<QLineEdit>(*mainWindow, "receiverAddressEdit")->setText(QString::fromStdString(receiverAddress()));
    connect();
    EXPECT_TRUE(waitFor([&] { return running("vlc") == 1; }));
    EXPECT_EQ(child<ui::EffectLabel>(*mainWindow, "channelLabel")->bytes(), "  Das Erste");
}

// A password made of the marks a URL gives meaning to: the client, the
// channel view and the player's playlist all carry it whole, so the receiver
// takes it everywhere (the simulator accepts exactly "root:" + it).
TEST_F(MainRoadTest, APasswordOfAnyMarksConnectsZapsAndPlays) {
    const std::string password = "a/b@c#d:e%f g";
    sim::Options options;
    options.behaviour.password = password;
    startSimulator(options);
    writeSettings(receiverAddress(), 1, password);
    startProgram();
    ASSERT_EQ(child<QLineEdit>(*mainWindow, "receiverPasswordEdit")->text().toStdString(), password);
    connect();
    EXPECT_EQ(child<ui::PanelStatusBar>(*mainWindow, "statusBar")->panelText(2),
              QStringLiteral("Db: release 1.0.9, 15.01.2006"));
    ASSERT_TRUE(waitFor(
        [&] { return child<ui::EffectLabel>(*mainWindow, "channelLabel")->bytes() == "  Das Erste"; }));

    pick(1); // ZDF
    ASSERT_TRUE(
        waitFor([&] { return child<ui::EffectLabel>(*mainWindow, "channelLabel")->bytes() == "  ZDF"; }));
    ASSERT_TRUE(waitFor([&] { return running("vlc") == 1; })) << runsText("vlc");
    EXPECT_EQ(runs("vlc").back().args, liveArgs());

    // The player's playlist names the receiver with exactly that password,
    // and the receiver gives the stream's address for it.
    std::string line = systemPlatform().files.readFile(temp + "lst.m3u");
    ASSERT_GE(line.size(), 2u);
    EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
    line.resize(line.size() - 2);
    const QUrl playlistUrl(QString::fromStdString(line));
    EXPECT_EQ(playlistUrl.userName().toStdString(), "root");
    EXPECT_EQ(playlistUrl.password().toStdString(), password);
    EXPECT_EQ(playlistUrl.host().toStdString(), "127.0.0.1");
    EXPECT_EQ(playlistUrl.port(), sim->receiverPort());
    EXPECT_EQ(playlistUrl.path().toStdString(), "/video.m3u");
    http::Client player;
    player.request.basicAuthentication = true;
    EXPECT_EQ(player.get(line).rfind("http://127.0.0.1:" + std::to_string(sim->streamPort()) + "/0,", 0), 0u);
    EXPECT_EQ(errors(), 0u) << errorTexts();
}

// Each Connect's password holds in the channel view as in the client: a
// page the receiver let in with one password is not shown with another, and
// a refused password does not keep the next one out.
TEST_F(MainRoadTest, EveryConnectUsesItsOwnPasswordEverywhere) {
    startSimulator();
    writeSettings(receiverAddress(), 1, "wrong");
    startProgram();
    // What the channel view shows once its page has loaded: the channel list,
    // or the title of the receiver's refusal page.
    const auto shows = [&](const std::string& expected) {
        return waitFor(
            [&] {
                return script(QStringLiteral(
                           "typeof selector === 'function' ? 'channels' : document.title")) == expected;
            },
            std::chrono::seconds(10));
    };
    const QString refusal =
        QStringLiteral("Db: ") + QString::fromLatin1("<html><head><title>Error 401</title></head>"
                                                     "<body><h1>Error 401: Unauthorized</h1>"
                                                     "</body></html>\n");
    for (const char* password : {"wrong", "dreambox", "wrong", "dreambox"}) {
        SCOPED_TRACE(password);
        const bool right = std::string(password) == "dreambox";
        child<QLineEdit>(*mainWindow, "receiverPasswordEdit")->setText(QString::fromLatin1(password));
        mainWindow->connectToReceiver();
        EXPECT_TRUE(shows(right ? "channels" : "Error 401"));
        EXPECT_EQ(child<ui::PanelStatusBar>(*mainWindow, "statusBar")->panelText(2),
                  right ? QStringLiteral("Db: release 1.0.9, 15.01.2006") : refusal);
        EXPECT_EQ(systemPlatform().files.readFile(temp + "lst.m3u"),
                  "http://root:" + std::string(password) + "@" + receiverAddress() + "/video.m3u\r\n");
    }
}

} // namespace
} // namespace velmora::testing
