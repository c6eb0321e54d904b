// Closing while a handler waits: whatever it was waiting for (a message box,
// the receiver's answer), once the close has begun nothing starts a player or
// a recorder, and the program's last act ends them once more.
#include "find_child.h"
#include "program_fixture.h"
#include "web_server.h"

#include "receiver/channel_view.h"
#include "receiver/receiver_link.h"
#include "settings/settings_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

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
        fake.launcher.launches.clear();
        fake.processes.running.clear();
        closedAt = 0;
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

    void close() {
        closedAt = fake.events.entries.size();
        mainWindow->close();
    }
    // Entries of the event log from the close on.
    std::vector<std::string> sinceTheClose() const {
        const auto& all = fake.events.entries;
        return {all.begin() + static_cast<std::ptrdiff_t>(closedAt), all.end()};
    }
    static bool launches(const std::vector<std::string>& entries) {
        return std::any_of(entries.begin(), entries.end(),
                           [](const std::string& e) { return e.rfind("launch", 0) == 0; });
    }
    void closeIn(int ms) {
        QTimer::singleShot(ms, mainWindow, [this] { close(); });
    }
    // Closes once the answer of the main window's request number `n` has
    // been read, before the request returns.
    void closeAtTheEndOfAnswer(int n) {
        mainWindow->httpClient().onWorkEnd = [this, n, answers = 0](http::WorkMode) mutable {
            if (++answers == n)
                close();
        };
    }

    WebServer box;
    std::size_t closedAt = 0;
};

TEST_F(Closing, WhileConnectsFailureBoxIsOpenTheChannelPageIsNotLoaded) {
    // The playlist cannot be written: Connect reports it.
    fake.folders.temp = exe + "no-such-folder/";
    start();
    fake.processes.running = {{10, "Tivra"}, {11, "vlc"}};
    fake.processes.removeOnTerminate = false; // the last act meets them again
    ui::Dialogs::setBoxHook([this](const ui::ShownDialog& shown) {
        if (shown.text == QStringLiteral("CONNECT YOUR DB"))
            close(); // the user closes the program behind the box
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

// The close comes while the receiver keeps the handler waiting (the close
// cuts the request: the handler ends quietly), or just as its answer has been
// read (the handler goes on with the answer).
enum class CloseComes { WhileWaiting, AsTheAnswerArrives };

TEST_F(Closing, DuringAChannelChangesRequestNoPlayerStarts) {
    for (const CloseComes when : {CloseComes::WhileWaiting, CloseComes::AsTheAnswerArrives}) {
        SCOPED_TRACE(when == CloseComes::WhileWaiting ? "while waiting" : "as the answer arrives");
        box.answer("/channels/getcurrent",
                   {200, "text/plain", "Das Erste", when == CloseComes::WhileWaiting ? 800 : 0});
        start();
        fake.processes.running = {{10, "vlc"}};
        if (when == CloseComes::WhileWaiting)
            closeIn(200);
        else
            closeAtTheEndOfAnswer(1);

        const int asked = box.count("/channels/getcurrent");
        runUntilTheEnd([this] {
            Q_EMIT child<ChannelView>(*mainWindow, "channelView")
                ->documentComplete(QStringLiteral("http://box/body"));
        });

        EXPECT_EQ(box.count("/channels/getcurrent"), asked + 1);
        EXPECT_TRUE(fake.launcher.launches.empty()) << ::testing::PrintToString(fake.events.entries);
        EXPECT_FALSE(fake.processes.isRunning("vlc"));
        EXPECT_TRUE(ui::Dialogs::shown().empty()) << dialogs();
    }
}

TEST_F(Closing, DuringRecordingsRequestForTheStreamAddressNothingIsStarted) {
    for (const CloseComes when : {CloseComes::WhileWaiting, CloseComes::AsTheAnswerArrives}) {
        SCOPED_TRACE(when == CloseComes::WhileWaiting ? "while waiting" : "as the answer arrives");
        box.answer("/video.m3u", {200, "video/mpegfile", "http://127.0.0.1:31339/0,0064,00a2,0058",
                                  when == CloseComes::WhileWaiting ? 800 : 0});
        start();
        child<QCheckBox>(*mainWindow, "autoRecordCheck")->setChecked(true);
        ASSERT_TRUE(child<QCheckBox>(*mainWindow, "autoRecordCheck")->isChecked());
        if (when == CloseComes::WhileWaiting)
            closeIn(200);
        else
            closeAtTheEndOfAnswer(2); // the current channel's, then the stream address's

        const int asked = box.count("/video.m3u");
        runUntilTheEnd([this] {
            Q_EMIT child<ChannelView>(*mainWindow, "channelView")
                ->documentComplete(QStringLiteral("http://box/body"));
        });

        EXPECT_EQ(box.count("/video.m3u"), asked + 1);
        // The live player was started before the close, and the close ended it.
        EXPECT_FALSE(launches(sinceTheClose())) << ::testing::PrintToString(fake.events.entries);
        EXPECT_EQ(fake.launcher.launches.size(), 1u);
        EXPECT_FALSE(fake.processes.isRunning("vlc"));
        EXPECT_FALSE(fake.processes.isRunning("wget"));
        EXPECT_TRUE(ui::Dialogs::shown().empty()) << dialogs();
    }
}

// The playlist holds the password: it goes when the program ends. One that
// another run has written since (another receiver, another password) stays.
TEST_F(Closing, ThePlaylistGoesWithTheProgram) {
    const std::string playlist = exe + "tmp/lst.m3u";
    start();
    runUntilTheEnd([&] {
        mainWindow->connectToReceiver();
        EXPECT_TRUE(std::filesystem::exists(playlist));
        close();
    });
    EXPECT_FALSE(std::filesystem::exists(playlist));
}

TEST_F(Closing, APlaylistWrittenSinceByAnotherRunStays) {
    const std::string playlist = exe + "tmp/lst.m3u";
    const std::string other = "http://root:other@10.0.0.9/video.m3u\r\n";
    start();
    runUntilTheEnd([&] {
        mainWindow->connectToReceiver();
        std::ofstream(playlist, std::ios::binary | std::ios::trunc) << other;
        close();
    });
    std::ifstream in(playlist, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), other);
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
