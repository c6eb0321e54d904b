// Automatic recording: arming, the recorder and player launches per record
// mode, stopping.
#include "find_child.h"
#include "main_window_fixture.h"
#include "temp_folder.h"
#include "velmora_warnings.h"
#include "web_server.h"

#include "http/socket.h"
#include "platform/failure.h"
#include "platform/launcher.h"
#include "receiver/channel_view.h"
#include "receiver/recording_name.h"
#include "ui/blinking_label.h"
#include "ui/effect_label.h"
#include "ui/radio_group.h"
#include "ui/status_bar.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <QDir>

#include <fstream>
#include <regex>

namespace velmora::testing {
namespace {

TEST(RecordingName, TimeThenDateWithLeadingZeros) {
    struct Case {
        LocalTime time;
        LocalTime date;
        const char* name;
    };
    const Case cases[] = {
        {{2010, 4, 21, 21, 5, 9}, {2010, 4, 21, 21, 5, 9}, "21.05.09_2010-04-21.ts"},
        {{2024, 1, 2, 0, 0, 0}, {2024, 1, 2, 0, 0, 0}, "00.00.00_2024-01-02.ts"},
        // Read across midnight: the time of the first reading, the date of the second.
        {{2023, 12, 31, 23, 59, 59}, {2024, 1, 1, 0, 0, 0}, "23.59.59_2024-01-01.ts"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(recordingName(c.time, c.date), c.name);
}

// A name whose file exists moves on to the next free second, in the same
// format; the name given is taken by its empty file at once.
TEST(RecordingName, ANameThatIsTakenMovesToTheNextFreeSecond) {
    struct Case {
        LocalTime time;
        std::vector<std::string> taken;
        const char* name;
    };
    const LocalTime date{2010, 4, 21, 0, 0, 0};
    const Case cases[] = {
        {{2010, 4, 21, 21, 5, 9}, {}, "21.05.09_2010-04-21.ts"},
        {{2010, 4, 21, 21, 5, 9},
         {"21.05.09_2010-04-21.ts", "21.05.10_2010-04-21.ts"},
         "21.05.11_2010-04-21.ts"},
        {{2010, 4, 21, 21, 5, 59}, {"21.05.59_2010-04-21.ts"}, "21.06.00_2010-04-21.ts"},
        {{2010, 4, 21, 21, 59, 59}, {"21.59.59_2010-04-21.ts"}, "22.00.00_2010-04-21.ts"},
        {{2010, 4, 21, 23, 59, 59}, {"23.59.59_2010-04-21.ts"}, "00.00.00_2010-04-21.ts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        for (const std::string& taken : c.taken)
            systemPlatform().files.writeFile(folder.path() + taken, "earlier recording");
        EXPECT_EQ(freeRecordingName(systemPlatform().files, folder.path(), c.time, date), c.name);
        EXPECT_TRUE(systemPlatform().files.fileExists(folder.path() + c.name));
        for (const std::string& taken : c.taken)
            EXPECT_EQ(systemPlatform().files.readFile(folder.path() + taken), "earlier recording");
    }
    // Without the folder the first name is given as it is (the recorder says why it cannot write).
    EXPECT_EQ(
        freeRecordingName(systemPlatform().files, "/nonexistent/Record/", {2010, 4, 21, 21, 5, 9}, date),
        "21.05.09_2010-04-21.ts");
}

TEST(RecorderArguments, AddressQuotedThenALoneApostropheThenTheFile) {
    const std::string address = "http://192.168.0.5:31339/0,0064,00a2,0058";
    const std::string args = recorderArguments(address, "21.05.09_2010-04-21.ts");
    EXPECT_EQ(args, "\"http://192.168.0.5:31339/0,0064,00a2,0058\" ' -O Record/21.05.09_2010-04-21.ts");
    EXPECT_EQ(splitCommandLine(args),
              (std::vector<std::string>{address, "'", "-O", "Record/21.05.09_2010-04-21.ts"}));
}

// The receiver's answer goes between double quotes: it must come out as one
// argument with its bytes unchanged, as an address the recorder never reads
// as one of its options, or not be used at all. A line end after it is not
// part of the address.
TEST(RecorderArguments, AnAnswerThatIsNoPlainAddressIsRefused) {
    struct Case {
        const char* answer;
        const char* address; // nullptr: refused
    };
    const Case cases[] = {
        {"http://192.168.0.5:31339/0,0064,00a2,0058", "http://192.168.0.5:31339/0,0064,00a2,0058"},
        {"http://192.168.0.5:31339/0,0064,00a2,0058\n", "http://192.168.0.5:31339/0,0064,00a2,0058"},
        {"http://192.168.0.5:31339/0,0064,00a2,0058\r\n", "http://192.168.0.5:31339/0,0064,00a2,0058"},
        {"HTTP://box/a\\c", "HTTP://box/a\\c"},          // an inner backslash stays inside the quotes
        {"http://box/x\" -O /etc/cron.d/x \"", nullptr}, // a quote in the middle
        {"http://box/x\"", nullptr},
        {"\"", nullptr},
        {"http://box/x\\", nullptr}, // would escape the closing quote
        {"http://box/x\\\\", nullptr},
        {"http://box/\\\n", nullptr},
        {"", nullptr},
        {"http://", nullptr},
        // Read by the recorder as its own options.
        {"--input-file=http://x/", nullptr},
        {"-ehttp://x/", nullptr},
        {"ftp://box/x", nullptr},
        {"file:///etc/passwd", nullptr},
        {"http://box/a b", nullptr},
        {"http://box/a\tb", nullptr},
        {"http://box/a\nb", nullptr},
        {"http://box/a\n\n", nullptr},
        {"http://box/a\x7f", nullptr},
        {" http://box/a", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        if (c.address) {
            ASSERT_EQ(recorderAddress(c.answer), c.address);
            const std::string args = recorderArguments(c.address, "n.ts");
            EXPECT_EQ(splitCommandLine(args),
                      (std::vector<std::string>{c.address, "'", "-O", "Record/n.ts"}));
            continue;
        }
        try {
            recorderAddress(c.answer);
            ADD_FAILURE() << "accepted";
        } catch (const Failure& f) {
            EXPECT_EQ(f.what(), "The receiver's stream address cannot be given to the recorder: " +
                                    std::string(c.answer));
        }
        EXPECT_THROW(recorderArguments(c.answer, "n.ts"), Failure);
    }
}

class RecordingTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        box.answer("/channels/getcurrent", {200, "text/plain", "Das Erste"});
        box.answer("/video.m3u", {200, "video/mpegfile", stream});
        child<QLineEdit>(*mainWindow, "receiverAddressEdit")->setText(QString::fromStdString(box.address()));
        child<QLineEdit>(*mainWindow, "receiverPasswordEdit")->setText(QStringLiteral("dreambox"));
        write(exe + "lst.lck", "");
        settingsWindow->setRecorderInstalled(true);
    }
    void arm(int mode) {
        child<ui::RadioGroup>(*settingsWindow, "recordModeGroup")->setItemIndex(mode);
        child<QCheckBox>(*mainWindow, "autoRecordCheck")->setChecked(true);
    }
    void complete() {
        Q_EMIT child<ChannelView>(*mainWindow, "channelView")
            ->documentComplete(QStringLiteral("http://box/body"));
        QCoreApplication::processEvents();
    }
    // A text as a regular expression that matches only it.
    static std::string literal(const std::string& text) {
        static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
        return std::regex_replace(text, special, R"(\$&)");
    }
    // The process id of the running recorder the fakes started.
    int recorderPid() const {
        for (const auto& p : fake.processes.running)
            if (p.image == "wget")
                return static_cast<int>(p.pid);
        return 0;
    }
    // The port and path of the relay the last player was given.
    std::pair<int, std::string> relayOfLastPlayer() const {
        std::smatch found;
        const std::string& parameters = fake.launcher.launches.back().parameters;
        if (!std::regex_match(parameters, found, std::regex(R"(-I dummy http://127\.0\.0\.1:([0-9]+)(/.*))")))
            return {0, {}};
        return {std::stoi(found[1].str()), found[2].str()};
    }
    std::vector<std::string> programs() const {
        std::vector<std::string> out;
        for (const auto& l : fake.launcher.launches)
            out.push_back(l.program);
        return out;
    }

    const std::string stream = "http://127.0.0.1:31339/0,0064,00a2,0058";
    const std::string name = "21.05.09_2010-04-21.ts";
    WebServer box;
};

TEST_F(RecordingTest, ArmingWithTheRecorderInstalledEnablesStop) {
    child<QCheckBox>(*mainWindow, "autoRecordCheck")->setChecked(true);
    EXPECT_TRUE(child<QToolButton>(*mainWindow, "stopRecordingButton")->isEnabled());
    EXPECT_TRUE(child<ui::BlinkingLabel>(*mainWindow, "recordingLabel")->isHidden()); // nothing recorded yet
    EXPECT_TRUE(fake.launcher.launches.empty());
    EXPECT_TRUE(ui::Dialogs::shown().empty());
}

TEST_F(RecordingTest, ArmingWithoutTheRecorderOffersItsInstallerAndDisarms) {
    settingsWindow->setRecorderInstalled(false);
    running(30, "wget");
    child<QCheckBox>(*mainWindow, "autoRecordCheck")->setChecked(true);
    ASSERT_EQ(ui::Dialogs::shown().size(), 1u);
    EXPECT_EQ(ui::Dialogs::shown()[0].kind, DialogKind::Modal);
    EXPECT_EQ(ui::Dialogs::shown()[0].text, QStringLiteral("ModuleInstallerWindow"));
    EXPECT_FALSE(child<QCheckBox>(*mainWindow, "autoRecordCheck")->isChecked());
    EXPECT_FALSE(child<QToolButton>(*mainWindow, "stopRecordingButton")->isEnabled());
    EXPECT_FALSE(fake.processes.isRunning("wget")); // the unchecked box reaped
}

TEST_F(RecordingTest, RecordModesStartTheRightPrograms) {
    struct Case {
        int mode;
        std::vector<Launch> launches; // after the live player; parameters as a pattern
        std::vector<int> sleeps;
    };
    const std::string recorder = literal("\"" + stream + "\" ' -O Record/") + literal(name);
    // The player of the recording is given the relay that follows the file.
    const std::string relayed =
        literal("-I dummy http://127.0.0.1:") + "[0-9]+/[0-9a-f]{32}/" + literal(name);
    const Case cases[] = {
        {0, {{"wget", recorder, exe}, {"vlc", relayed, exe}}, {100, 200, 200, 400}},
        {1, {{"wget", recorder, exe}}, {100, 200, 200}},
        {2, {}, {100, 200, 200}},
        {-1, {}, {100, 200, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("record mode " + std::to_string(c.mode));
        fake.processes.running = {{40, "wget"}, {41, "vlc"}, {42, "Tivra"}};
        fake.launcher.launches.clear();
        fake.processes.terminated.clear();
        fake.clock.sleeps.clear();
        child<QCheckBox>(*mainWindow, "autoRecordCheck")->setChecked(false);
        arm(c.mode);
        complete();

        EXPECT_TRUE(ui::Dialogs::shown().empty());
        ASSERT_EQ(fake.launcher.launches.size(), 1 + c.launches.size());
        EXPECT_EQ(fake.launcher.launches[0].parameters, "-I dummy " + temp + "lst.m3u");
        for (std::size_t i = 0; i < c.launches.size(); ++i) {
            EXPECT_EQ(fake.launcher.launches[i + 1].program, c.launches[i].program);
            EXPECT_TRUE(std::regex_match(fake.launcher.launches[i + 1].parameters,
                                         std::regex(c.launches[i].parameters)))
                << fake.launcher.launches[i + 1].parameters;
            EXPECT_EQ(fake.launcher.launches[i + 1].workingFolder, c.launches[i].workingFolder);
        }
        EXPECT_EQ(fake.clock.sleeps, c.sleeps);
        // The live player of this change was ended with the old recorder.
        EXPECT_EQ(fake.processes.count("wget"), c.mode == 0 || c.mode == 1 ? 1 : 0);
        EXPECT_EQ(fake.processes.count("vlc"), c.mode == 0 ? 1 : 0);
        EXPECT_FALSE(child<ui::BlinkingLabel>(*mainWindow, "recordingLabel")->isHidden());
        EXPECT_TRUE(child<ui::BlinkingLabel>(*mainWindow, "recordingLabel")->blinking());
    }
}

// The whole change in one sequence: the old programs are ended in their order
// and the pauses fall between the steps, before the first launch of the
// recording. The channel is already in the status bar when recording starts.
TEST_F(RecordingTest, EndsPausesAndLaunchesInTheirOrder) {
    const std::vector<std::string> change = {
        "end Tivra", "end vlc",   "launch vlc", // the live player
        "sleep 100",                            // the stream address has come
        "end wget",  "end Tivra", "end vlc",    "end vlc",
        "sleep 200", "read time", "read time",  "sleep 200", // the names
    };
    struct Case {
        int mode;
        std::vector<std::string> launches;
    };
    const Case cases[] = {
        {0, {"launch wget", "sleep 400", "launch vlc"}},
        {1, {"launch wget"}},
        {2, {}},
    };
    QString channelAtRecording;
    fake.events.onEntry = [&](const std::string& entry) {
        if (entry == "sleep 100")
            channelAtRecording = child<ui::PanelStatusBar>(*mainWindow, "statusBar")->panelText(1);
    };
    fake.processes.removeOnTerminate = false; // every change meets all three programs
    for (const Case& c : cases) {
        SCOPED_TRACE("record mode " + std::to_string(c.mode));
        fake.processes.running = {{40, "wget"}, {41, "vlc"}, {42, "Tivra"}};
        child<ui::PanelStatusBar>(*mainWindow, "statusBar")->setPanelText(1, QStringLiteral("before"));
        child<QCheckBox>(*mainWindow, "autoRecordCheck")->setChecked(false);
        arm(c.mode);
        fake.events.entries.clear();
        channelAtRecording.clear();
        complete();

        std::vector<std::string> expected = change;
        expected.insert(expected.end(), c.launches.begin(), c.launches.end());
        EXPECT_EQ(fake.events.entries, expected);
        EXPECT_EQ(channelAtRecording, QStringLiteral("Channel:   Das Erste"));
    }
}

TEST_F(RecordingTest, LockedChannelIsStillRecorded) {
    write(exe + "lst.lck", "  Das Erste\r\n\r\n");
    arm(0);
    complete();
    EXPECT_TRUE(child<QLabel>(*mainWindow, "lockedLabel")->isVisibleTo(mainWindow));
    EXPECT_TRUE(fake.processes.isRunning("wget"));
    EXPECT_FALSE(fake.processes.isRunning("vlc"));
}

// A parental lock must not depend on the recorder: a recording that cannot
// start is still reported, and a locked channel is refused all the same,
// before the report waits for the user.
TEST_F(RecordingTest, LockedChannelIsRefusedWhenTheRecordingCannotStart) {
    const WebAnswer failures[] = {
        {200, "video/mpegfile", "", 0, true},                     // the receiver hangs up
        {200, "video/mpegfile", stream + "\" -O x \"", 0, false}, // an address the recorder cannot take
    };
    write(exe + "lst.lck", "  Das Erste\r\n\r\n");
    for (const WebAnswer& failure : failures) {
        SCOPED_TRACE(failure.hangUp ? "hang-up" : failure.body);
        box.answer("/video.m3u", failure);
        ui::Dialogs::clearShown();
        child<QCheckBox>(*mainWindow, "autoRecordCheck")->setChecked(false);
        arm(1);
        fake.processes.running = {{60, "Tivra"}};
        fake.events.entries.clear();
        bool refusedAtReport = false;
        ui::Dialogs::setBoxHook([&](const ShownDialog&) {
            refusedAtReport = child<QLabel>(*mainWindow, "lockedLabel")->isVisibleTo(mainWindow) &&
                              !fake.processes.isRunning("vlc");
        });
        complete();
        ui::Dialogs::setBoxHook({});

        ASSERT_EQ(ui::Dialogs::shown().size(), 1u);
        EXPECT_EQ(ui::Dialogs::shown()[0].kind, DialogKind::Error);
        EXPECT_TRUE(refusedAtReport);
        EXPECT_TRUE(child<QLabel>(*mainWindow, "lockedLabel")->isVisibleTo(mainWindow));
        EXPECT_EQ(fake.events.entries, (std::vector<std::string>{"end Tivra", "launch vlc", "end vlc"}));
        EXPECT_FALSE(fake.processes.isRunning("vlc"));
    }
}

// Two recordings started in the same second (or in the hour the clocks go
// back) never write over each other: wget -O empties the file it names.
TEST_F(RecordingTest, ARecordingNeverWritesOverAnEarlierOne) {
    QDir().mkpath(QString::fromStdString(exe + "Record"));
    write(exe + "Record/" + name, "earlier recording");
    arm(1);
    complete();
    ASSERT_EQ(programs(), (std::vector<std::string>{"vlc", "wget"}));
    EXPECT_EQ(fake.launcher.launches[1].parameters, "\"" + stream + "\" ' -O Record/21.05.10_2010-04-21.ts");
    EXPECT_EQ(read(exe + "Record/" + name), "earlier recording");
}

TEST_F(RecordingTest, StopEndsTheRecorderAndLeavesLocalPlayback) {
    arm(0);
    complete();
    ASSERT_TRUE(fake.processes.isRunning("wget"));
    child<QToolButton>(*mainWindow, "stopRecordingButton")->click();

    EXPECT_FALSE(child<QCheckBox>(*mainWindow, "autoRecordCheck")->isChecked());
    EXPECT_FALSE(child<QToolButton>(*mainWindow, "stopRecordingButton")->isEnabled());
    EXPECT_TRUE(child<ui::BlinkingLabel>(*mainWindow, "recordingLabel")->isHidden());
    EXPECT_FALSE(child<ui::BlinkingLabel>(*mainWindow, "recordingLabel")->blinking());
    EXPECT_FALSE(fake.processes.isRunning("wget"));
    EXPECT_TRUE(fake.processes.isRunning("vlc"));

    // The next channel change records nothing.
    fake.launcher.launches.clear();
    complete();
    EXPECT_EQ(programs(), std::vector<std::string>{"vlc"});
}

// The player of a recording is given the relay, which serves the file as
// the recorder writes it and ends with the recorder. A recorder that ends by
// itself ends the recording: REC stops, and the status bar and standard
// error say why.
TEST_F(RecordingTest, ARecorderThatEndsByItselfEndsTheRecordingAndItsRelayAndSaysWhy) {
    struct Case {
        ProgramExit exit;
        const char* why;
    };
    const Case cases[] = {
        {{ProgramExit::Kind::Code, 3},
         "the recorder (wget) ended with exit status 3: a file could not be "
         "written (is the disk full?)"},
        {{ProgramExit::Kind::Code, 4},
         "the recorder (wget) ended with exit status 4: a network failure (the "
         "stream was cut, or the receiver could not be reached)"},
        {{ProgramExit::Kind::Signal, 9}, "the recorder (wget) was ended by signal 9"},
    };
    const std::string file = exe + "Record/" + name;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        VelmoraWarnings warnings;
        child<QCheckBox>(*mainWindow, "autoRecordCheck")->setChecked(false);
        // Each case records under the same name: the one before is gone.
        QDir(QString::fromStdString(exe + "Record")).removeRecursively();
        QDir().mkpath(QString::fromStdString(exe + "Record"));
        arm(0);
        complete();
        // The stand-in recorder's first bytes.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(188 * 4, 'G');
        const auto [port, path] = relayOfLastPlayer();
        ASSERT_NE(port, 0) << fake.launcher.launches.back().parameters;
        http::Socket player;
        player.connect("127.0.0.1", port);
        player.sendAll("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        std::string received;
        char buffer[4096];
        long n = 0;
        // The file as it is so far, and the answer goes on.
        while (received.size() < 188 * 4 + 20 && (n = player.receive(buffer, sizeof buffer, 5000)) > 0)
            received.append(buffer, static_cast<std::size_t>(n));
        std::ofstream(file, std::ios::binary | std::ios::app) << std::string(188, 'H');

        fake.launcher.exits[recorderPid()] = c.exit;
        const QString story = QStringLiteral("The recording %1 has ended: %2.")
                                  .arg(QString::fromStdString(name), QString::fromUtf8(c.why));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !warnings.messages.empty(); }, 5000));
        EXPECT_EQ(warnings.messages, std::vector<QString>{story});
        EXPECT_TRUE(child<ui::BlinkingLabel>(*mainWindow, "recordingLabel")->isHidden());
        EXPECT_FALSE(child<ui::BlinkingLabel>(*mainWindow, "recordingLabel")->blinking());
        EXPECT_EQ(child<ui::PanelStatusBar>(*mainWindow, "statusBar")->panelText(0),
                  QStringLiteral("Recording ended"));
        EXPECT_EQ(child<ui::PanelStatusBar>(*mainWindow, "statusBar")->panelToolTip(0), story);
        // Armed still: the next channel records again.
        EXPECT_TRUE(child<QCheckBox>(*mainWindow, "autoRecordCheck")->isChecked());

        // The relay sent what the recorder wrote last, and ended.
        while ((n = player.receive(buffer, sizeof buffer, 5000)) > 0)
            received.append(buffer, static_cast<std::size_t>(n));
        EXPECT_EQ(n, 0) << "the relay did not end";
        const auto body = received.find("\r\n\r\n");
        ASSERT_NE(body, std::string::npos);
        EXPECT_EQ(received.substr(body + 4), std::string(188 * 4, 'G') + std::string(188, 'H'));
    }
}

// A recorder the program ends itself (stop, uncheck, a channel change) is no news.
TEST_F(RecordingTest, ARecorderEndedByTheProgramIsNoNews) {
    VelmoraWarnings warnings;
    auto* watch = mainWindow->findChild<QTimer*>(QStringLiteral("recorderWatch"));
    ASSERT_NE(watch, nullptr);
    arm(1);
    complete();
    const int recorder = recorderPid();
    ASSERT_NE(recorder, 0);
    child<QToolButton>(*mainWindow, "stopRecordingButton")->click();
    fake.launcher.exits[recorder] = {ProgramExit::Kind::Signal, 15};
    QSignalSpy looked(watch, &QTimer::timeout);
    ASSERT_TRUE(looked.wait(5000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(warnings.messages.empty());
    EXPECT_NE(child<ui::PanelStatusBar>(*mainWindow, "statusBar")->panelText(0),
              QStringLiteral("Recording ended"));
}

TEST_F(RecordingTest, UncheckingWhileTheStreamAddressIsAwaitedStartsNothing) {
    box.answer("/video.m3u", {200, "video/mpegfile", stream, 900});
    arm(1);
    // Unchecked by the user while the receiver is still answering.
    QTimer::singleShot(100, mainWindow,
                       [this] { child<QCheckBox>(*mainWindow, "autoRecordCheck")->setChecked(false); });
    complete();

    EXPECT_TRUE(ui::Dialogs::shown().empty());
    EXPECT_EQ(programs(), std::vector<std::string>{"vlc"}); // only the live player
    EXPECT_TRUE(fake.processes.isRunning("vlc"));
    EXPECT_FALSE(fake.processes.isRunning("wget"));
    EXPECT_TRUE(child<ui::BlinkingLabel>(*mainWindow, "recordingLabel")->isHidden());
    EXPECT_TRUE(fake.clock.sleeps.empty());
}

TEST_F(RecordingTest, ARecorderOrPlayerThatDidNotStartIsSaidOnStandardError) {
    VelmoraWarnings warnings;
    fake.launcher.onPath = {"vlc"};
    arm(0);
    complete();
    EXPECT_TRUE(ui::Dialogs::shown().empty());
    EXPECT_EQ(programs(), (std::vector<std::string>{"vlc", "wget", "vlc"})); // each was tried
    EXPECT_EQ(warnings.messages, std::vector<QString>{QStringLiteral(
                                     "The recorder (wget) could not be started: it is not on PATH")});
}

TEST_F(RecordingTest, FailingStreamAddressRequestIsReportedAndStartsNothing) {
    box.answer("/video.m3u", {200, "video/mpegfile", "", 0, true});
    arm(1);
    running(50, "wget");
    complete();
    ASSERT_EQ(ui::Dialogs::shown().size(), 1u);
    EXPECT_EQ(ui::Dialogs::shown()[0].kind, DialogKind::Error);
    EXPECT_TRUE(fake.processes.isRunning("wget")); // nothing was ended
    EXPECT_FALSE(child<ui::BlinkingLabel>(*mainWindow, "recordingLabel")->isHidden());
    EXPECT_TRUE(child<QCheckBox>(*mainWindow, "autoRecordCheck")->isChecked());
}

// An answer that is no address the recorder can take ends the change like a
// failed request: reported (the reason on standard error too), nothing
// ended, nothing started; the lock test still runs. A normal answer is passed
// without the line end it came with.
TEST_F(RecordingTest, StreamAddressTheRecorderCannotTakeEndsTheChange) {
    struct Case {
        std::string answer;
        bool recorded;
    };
    const Case cases[] = {
        {stream + "\" -O Record/../../.profile \"", false},
        {stream + "\\", false},
        {"--input-file=http://127.0.0.1:1/list", false},
        {stream + "\n", true},
    };
    write(exe + "lst.lck", "  Das Erste\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        box.answer("/video.m3u", {200, "video/mpegfile", c.answer});
        ui::Dialogs::clearShown();
        child<QCheckBox>(*mainWindow, "autoRecordCheck")->setChecked(false);
        arm(1);
        fake.processes.running = {{50, "wget"}}; // the recorder of the last change
        fake.launcher.launches.clear();
        fake.clock.sleeps.clear();
        VelmoraWarnings warnings;
        complete();

        // The channel is locked: the players are ended whatever the recorder did.
        EXPECT_FALSE(child<QLabel>(*mainWindow, "lockedLabel")->isHidden());
        if (c.recorded) {
            EXPECT_TRUE(ui::Dialogs::shown().empty());
            ASSERT_EQ(programs(), (std::vector<std::string>{"vlc", "wget"}));
            EXPECT_EQ(fake.launcher.launches[1].parameters, "\"" + stream + "\" ' -O Record/" + name);
            EXPECT_EQ(splitCommandLine(fake.launcher.launches[1].parameters)[0], stream);
            EXPECT_EQ(fake.processes.count("wget"), 1);
            EXPECT_TRUE(warnings.messages.empty());
            continue;
        }
        ASSERT_EQ(warnings.messages.size(), 1u);
        EXPECT_TRUE(warnings.messages[0].endsWith(
            QStringLiteral("The receiver's stream address cannot be given to the recorder: ") +
            QString::fromStdString(c.answer).simplified()))
            << warnings.messages[0].toStdString();
        ASSERT_EQ(ui::Dialogs::shown().size(), 1u);
        EXPECT_EQ(ui::Dialogs::shown()[0].kind, DialogKind::Error);
        EXPECT_TRUE(ui::Dialogs::shown()[0].text.startsWith(
            QStringLiteral("The receiver's stream address cannot be given to the recorder: ")))
            << ui::Dialogs::shown()[0].text.toStdString();
        EXPECT_EQ(programs(), std::vector<std::string>{"vlc"}); // only the live player
        EXPECT_TRUE(fake.processes.isRunning("wget"));          // the old recorder was not ended
        EXPECT_FALSE(fake.processes.isRunning("vlc"));          // refused by the lock test
        EXPECT_TRUE(fake.clock.sleeps.empty());
        EXPECT_TRUE(child<QCheckBox>(*mainWindow, "autoRecordCheck")->isChecked());
    }
}

} // namespace
} // namespace velmora::testing
