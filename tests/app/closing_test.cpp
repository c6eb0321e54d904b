// Closing while a handler waits: whatever it was waiting for (a message box,
// the receiver's answer), once the close has begun nothing starts a player or
// a recorder, and the program's last act ends them once more.
#include "mini_receiver.h"
#include "program_fixture.h"

#include "receiver/channel_view.h"
#include "receiver/receiver_link.h"
#include "settings/settings_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QTest>
#include <QTimer>

#include <algorithm>

namespace velmora::testing {
namespace {

using ui::DialogKind;

class Closing : public ProgramTest {
protected:
    Closing() {
        fake.launcher.processes = &fake.processes;
        box.answer("/version", {200, "text/plain", "release 1.0.9, 15.01.2006"});
        box.answer(kChannelPagePath, {200, "text/html", "<html><body>channels</body></html>"});
        box.answer("/channels/getcurrent", {200, "text/plain", "Das Erste"});
        box.answer("/video.m3u", {200, "video/mpegfile", "http://127.0.0.1:31339/0,0064,00a2,0058"});
        writeSettings({{"IP", box.address()},
                       {"Pass", "dreambox"},
                       {"VidMode", "Normal"},
                       {"Rec Mode", "1"},
                       {"Connect Mode", "0"}});
        std::ofstream(exe + "lst.lck");
    }
    ~Closing() override { ui::Dialogs::setBoxHook({}); }

    void start() {
        createWindows();
        show();
        ui::Dialogs::clearShown();
        fake.events.entries.clear();
    }

    // Runs `action` in the program's event loop until the program ends, then
    // lets whatever is still pending happen.
    void runUntilTheEnd(const std::function<void()>& action) {
        QTimer::singleShot(0, mainWindow, action);
        QTimer safety;
        safety.setSingleShot(true);
        QObject::connect(&safety, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        safety.start(20000);
        ASSERT_EQ(windows->exec(), 0);
        QTest::qWait(1500);
    }

    // Entries of the event log from the close's first end on.
    std::vector<std::string> sinceTheClose() const {
        const auto& all = fake.events.entries;
        const auto first = std::find(all.begin(), all.end(), "end Tivra");
        return {first, all.end()};
    }
    static bool launches(const std::vector<std::string>& entries) {
        return std::any_of(entries.begin(), entries.end(),
                           [](const std::string& e) { return e.rfind("launch", 0) == 0; });
    }
    void closeIn(int ms) {
        QTimer::singleShot(ms, mainWindow, [this] { mainWindow->close(); });
    }

    MiniReceiver box;
};

TEST_F(Closing, WhileConnectsFailureBoxIsOpenTheChannelPageIsNotLoaded) {
    // The playlist cannot be written: Connect reports it.
    fake.folders.temp = exe + "no-such-folder/";
    start();
    fake.processes.running = {{10, "Tivra"}, {11, "vlc"}};
    fake.processes.removeOnTerminate = false; // the last act meets them again
    ui::Dialogs::setBoxHook([this](const ui::ShownDialog& shown) {
        if (shown.text == QStringLiteral("CONNECT YOUR DB"))
            mainWindow->close(); // the user closes the program behind the box
    });

    runUntilTheEnd([this] { ui::guarded([this] { mainWindow->connectToReceiver(); }); });

    EXPECT_EQ(count(DialogKind::Message, QStringLiteral("CONNECT YOUR DB")), 1) << dialogs();
    EXPECT_EQ(box.count(kChannelPagePath), 0);
    EXPECT_EQ(box.count("/channels/getcurrent"), 0);
    EXPECT_TRUE(fake.launcher.launches.empty());
    // The close's ends, then the last act's.
    EXPECT_EQ(fake.events.entries,
              (std::vector<std::string>{"end Tivra", "end vlc", "end Tivra", "end vlc"}));
}

TEST_F(Closing, WhileAChannelChangeWaitsForTheReceiverNoPlayerStarts) {
    box.answer("/channels/getcurrent", {200, "text/plain", "Das Erste", 800});
    start();
    fake.processes.running = {{10, "vlc"}};
    closeIn(200);

    runUntilTheEnd(
        [this] { Q_EMIT mainWindow->channelView->documentComplete(QStringLiteral("http://box/body")); });

    EXPECT_EQ(box.count("/channels/getcurrent"), 1);
    EXPECT_FALSE(launches(fake.events.entries)) << ::testing::PrintToString(fake.events.entries);
    EXPECT_FALSE(fake.processes.isRunning("vlc"));
    EXPECT_TRUE(fake.launcher.launches.empty());
}

TEST_F(Closing, WhileRecordingWaitsForTheStreamAddressNothingIsStarted) {
    box.answer("/video.m3u", {200, "video/mpegfile", "http://127.0.0.1:31339/0,0064,00a2,0058", 800});
    start();
    mainWindow->autoRecordCheck->setChecked(true);
    ASSERT_TRUE(mainWindow->autoRecordCheck->isChecked());
    closeIn(200);

    runUntilTheEnd(
        [this] { Q_EMIT mainWindow->channelView->documentComplete(QStringLiteral("http://box/body")); });

    EXPECT_EQ(box.count("/video.m3u"), 1);
    // The live player was started before the close, and the close ended it.
    const std::vector<std::string> after = sinceTheClose();
    EXPECT_FALSE(launches(after)) << ::testing::PrintToString(fake.events.entries);
    EXPECT_EQ(fake.launcher.launches.size(), 1u);
    EXPECT_FALSE(fake.processes.isRunning("vlc"));
    EXPECT_FALSE(fake.processes.isRunning("wget"));
}

// Whatever a handler did after the close began, the last act ends it.
TEST_F(Closing, TheLastActEndsPlayersAndRecordersOnceMore) {
    start();
    runUntilTheEnd([this] {
        mainWindow->close();
        // Started by a handler that resumed after the close.
        fake.processes.running = {{20, "bash"}, {21, "vlc"}, {22, "wget"}, {23, "Tivra"}};
    });
    EXPECT_EQ(fake.events.entries, (std::vector<std::string>{"end Tivra", "end vlc", "end wget"}));
    ASSERT_EQ(fake.processes.running.size(), 1u);
    EXPECT_EQ(fake.processes.running[0].image, "bash");
}

} // namespace
} // namespace velmora::testing
