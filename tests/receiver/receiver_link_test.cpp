// The receiver link alone, without windows: Connect's exchange, the channel
// change with its lock test, recording, and closing, on the fake platform
// and a loopback web server standing in for the receiver.
#include "fake_platform.h"
#include "http/client.h"
#include "playback/programs.h"
#include "receiver/receiver_link.h"
#include "temp_folder.h"
#include "web_server.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace velmora::testing {
namespace {

// Given both to the loopback server and to the link; the playlist check below expects it written,
// with user root, into the stream address.
constexpr const char* kPassword = "dreambox";

// Each test builds its own fixture: a new temp folder with a tmp/ subfolder, a fake platform, a
// server that demands the password and answers the version and current channel, and link events
// that append to vectors the tests read.
class ReceiverLinkTest : public ::testing::Test {
protected:
    ReceiverLinkTest() {
        exe = folder.path();
        temp = exe + "tmp/";
        std::filesystem::create_directories(temp);
        fake.folders.exe = exe;
        // The launcher is given the fake process list, which running() reads to tell which
        // programs are still up.
        fake.launcher.processes = &fake.processes;
        box.requirePassword(kPassword);
        box.answer("/version", "1.07.3");
        box.answer("/channels/getcurrent", "Das Erste");
        client.request.basicAuthentication = true;
        link.setFolders(exe, temp);
        link.setReceiver(box.address(), kPassword);
        link.events.channelChanged = [this](const std::string& label) { changed.push_back(label); };
        link.events.versionAnswered = [this](const std::string& version) { versions.push_back(version); };
        // The mode is read through this callback whenever the link asks, so a test can change
        // recordMode between calls, as the channel test does per row.
        link.events.recordMode = [this] { return recordMode; };
        link.events.requestFailed = [this](const std::string& path, const std::string&) {
            failedPaths.push_back(path);
        };
    }

    std::vector<std::string> launched() const {
        std::vector<std::string> programs;
        for (const Launch& launch : fake.launcher.launches)
            programs.push_back(launch.program);
        return programs;
    }
    // A prefix test: rfind at position 0 only matches at the start, so a process image "name.exe"
    // counts as running for "name".
    bool running(const std::string& program) const {
        for (const ProcessEntry& entry : fake.processes.running)
            if (entry.image.rfind(program, 0) == 0)
                return true;
        return false;
    }

    TempFolder folder;
    std::string exe, temp;
    FakePlatform fake;
    WebServer box;
    http::Client client;
    // Declared after fake and client because members are built in declaration order and the link
    // is constructed from both.
    ReceiverLink link{fake.platform, client};
    RecordMode recordMode = RecordMode::None;
    std::vector<std::string> changed, versions, failedPaths;
};

TEST_F(ReceiverLinkTest, ConnectWritesAnOwnerOnlyPlaylistAndAsksTheVersionTwice) {
    // The first call creates lst.lck empty and returns true; the second finds the file, keeps it
    // and returns false.
    EXPECT_TRUE(link.createLockListIfMissing());
    EXPECT_FALSE(link.createLockListIfMissing()) << "an existing list is kept";
    EXPECT_EQ(readBytes(exe + "lst.lck"), "");

    link.connect();
    // Connect asks /version twice, and each answer is passed to versionAnswered, so both the
    // callback record and the server count show two.
    EXPECT_EQ(versions, (std::vector<std::string>{"1.07.3", "1.07.3"}));
    EXPECT_EQ(box.count("/version"), 2);
    const std::string playlist = playlistPath(temp);
    // One CRLF-ended line whose URL carries the user and password, which is why its permissions
    // are checked and closing is expected to delete it.
    EXPECT_EQ(readBytes(playlist), "http://root:dreambox@" + box.address() + "/video.m3u\r\n");
#ifndef _WIN32
    struct stat st {};
    ASSERT_EQ(::stat(playlist.c_str(), &st), 0);
    // Only the permission bits are compared: read and write for the owner, none for group or
    // others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
#endif
    EXPECT_TRUE(fake.launcher.launches.empty()) << "Connect starts no program";

    // A refused password fails Connect: the version never comes.
    link.setReceiver(box.address(), "wrong");
    versions.clear();
    // With a wrong password the server refuses, and Connect is expected to throw before any
    // version reaches the callback.
    EXPECT_ANY_THROW(link.connect());
    EXPECT_TRUE(versions.empty());
}

TEST_F(ReceiverLinkTest, AChannelChangePlaysTheChannelAndALockedOneIsRefusedWhateverTheRecording) {
    // One row per situation: the lock list text, whether to record, the mode the callback returns,
    // whether /video.m3u gives a stream or a 404, and the launches, lock result and programs left
    // running that the row expects.
    struct Case {
        const char* what;
        std::string lockList;
        bool record;
        RecordMode mode;
        bool streamAnswered;
        std::vector<std::string> launches;
        bool locked;
        bool recordingFailed;
        bool playerLeft;
        bool recorderLeft;
    };
    // clang-format off
    const std::vector<Case> cases = {
        // what, lock list, record, mode, stream answered, launches, locked, recording failed,
        // player left running, recorder left running
        {"free channel", "", false, RecordMode::None, true, {"vlc"}, false, false, true, false},
        {"free channel recorded and played", "", true, RecordMode::RecordAndPlay, true,
         {"vlc", "wget", "vlc"}, false, false, true, true},
        {"free channel recorded silently: the player ends", "", true, RecordMode::SilentRecord, true,
         {"vlc", "wget"}, false, false, false, true},
        {"locked channel", "  Das Erste\r\n", false, RecordMode::None, true, {"vlc"}, true, false, false, false},
        {"locked channel while recording: the recorder may run, no picture", "  Das Erste\r\n", true,
         RecordMode::RecordAndPlay, true, {"vlc", "wget", "vlc"}, true, false, false, true},
        {"recording fails: the lock still holds", "  Das Erste\r\n", true, RecordMode::RecordAndPlay, false,
         {"vlc"}, true, true, false, false},
        {"recording fails on a free channel: the picture stays", "", true, RecordMode::SilentRecord, false,
         {"vlc"}, false, true, true, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture lives across all rows, so launches, processes and recorded events are
        // cleared before each one.
        fake.launcher.launches.clear();
        fake.processes.running.clear();
        changed.clear();
        failedPaths.clear();
        writeBytes(exe + "lst.lck", c.lockList);
        recordMode = c.mode;
        // A 404 here makes the recording fail; those rows still expect the change done and a
        // locked channel reported locked.
        if (c.streamAnswered)
            box.answer("/video.m3u", "http://10.0.0.9:31339/0,0x0065,0x00ff,0x0066\n");
        else
            box.answer("/video.m3u", WebAnswer{404, "text/html", "<html>Not Found</html>"});

        const ChannelChange change = link.changeChannel(c.record);
        EXPECT_TRUE(change.done);
        EXPECT_EQ(changed, std::vector<std::string>{"  Das Erste"});
        // For example, the locked record-and-play row expects player, recorder and player again to
        // be launched, yet only the recorder left running: the lock ends the picture but not the
        // recording.
        EXPECT_EQ(launched(), c.launches);
        EXPECT_EQ(change.locked, c.locked);
        EXPECT_EQ(static_cast<bool>(change.recordingFailure), c.recordingFailed);
        EXPECT_EQ(running("vlc"), c.playerLeft);
        EXPECT_EQ(running("wget"), c.recorderLeft);
        EXPECT_EQ(link.lockText(), c.lockList);
        link.stopRecorder();
    }
}

TEST_F(ReceiverLinkTest, ClosingEndsEverythingRemovesThePlaylistAndStartsNothingMore) {
    link.createLockListIfMissing();
    link.connect();
    recordMode = RecordMode::RecordAndPlay;
    box.answer("/video.m3u", "http://10.0.0.9:31339/0,0x0065,0x00ff,0x0066\n");
    ASSERT_TRUE(link.changeChannel(true).done);
    ASSERT_TRUE(running("vlc") && running("wget"));

    // Closing is expected to end both programs and delete the playlist at once.
    link.beginClosing();
    EXPECT_TRUE(link.closing());
    EXPECT_FALSE(running("vlc"));
    EXPECT_FALSE(running("wget"));
    EXPECT_FALSE(std::filesystem::exists(playlistPath(temp))) << "it holds the password";

    // Counts taken after closing, so the checks below see only what the later calls add, which
    // must be nothing.
    const std::size_t launches = fake.launcher.launches.size();
    const int asked = box.count("/channels/getcurrent");
    EXPECT_FALSE(link.changeChannel(true).done);
    link.playCurrentChannel();
    EXPECT_EQ(fake.launcher.launches.size(), launches);
    EXPECT_EQ(box.count("/channels/getcurrent"), asked) << "nothing is asked once closing";
}

} // namespace
} // namespace velmora::testing
