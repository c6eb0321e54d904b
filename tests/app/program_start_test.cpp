// The real program, started from an empty folder holding only its executable
// and a config.ini, on a virtual display, against the receiver simulator, with
// stand-ins for the player, the recorder and the player's library.

#include "linux/child_process.h"
#include "platform/ini.h"
#include "standin_log.h"
#include "temp_folder.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace velmora::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

int jsonNumber(const std::string& json, const std::string& name) {
    const auto at = json.find("\"" + name + "\":");
    return at == std::string::npos ? 0 : std::stoi(json.substr(at + name.size() + 3));
}

std::string jsonText(const std::string& json, const std::string& name) {
    const auto at = json.find("\"" + name + "\":\"");
    if (at == std::string::npos)
        return {};
    const auto start = at + name.size() + 4;
    return json.substr(start, json.find('"', start) - start);
}

TEST(ProgramStart, FromAnEmptyFolderItChecksUpdatesWritesTheProfileConnectsAndPlaysTheFirstChannel) {
    TempFolder scratch;
    const std::string dir = scratch.path() + "Program Folder/";
    const std::string exe = dir + VELMORA_EXE_NAME;
    fs::create_directories(dir);
    fs::create_directories(scratch.path() + "config/vlc");
    fs::create_directories(scratch.path() + "tmp");
    fs::copy_file(VELMORA_EXE, exe);
    fs::copy_file(VELMORA_SOURCE_DIR "/data/main.htm", dir + "main.htm");

    // A virtual display of our own unless the tests run on one.
    std::string display;
    const auto xvfb = virtualDisplayUnlessSet(display, 150, scratch.path());
    if (xvfb) {
        ASSERT_TRUE(fs::exists("/tmp/.X11-unix/X" + display.substr(1)));
    }

    const std::string simOut = scratch.path() + "sim.json";
    const std::string simLog = scratch.path() + "sim.log";
    ChildProcess simulator({VELMORA_RECEIVER_SIM}, simOut, simLog);
    ASSERT_TRUE(pollUntil([&] { return readBytes(simOut).find('\n') != std::string::npos; }, 10s));
    const std::string ports = readBytes(simOut);
    const int receiverPort = jsonNumber(ports, "receiver");
    const int updatePort = jsonNumber(ports, "update");
    ASSERT_GT(receiverPort, 0) << ports;

    const std::string ini = dir + "config.ini";
    const std::string address = "127.0.0.1:" + std::to_string(receiverPort);
    writeProfileString(ini, "Settings", "IP", address);
    writeProfileString(ini, "Settings", "Pass", "dreambox");
    writeProfileString(ini, "Settings", "VidMode", "Normal");
    writeProfileString(ini, "Settings", "Rec Mode", "0");
    writeProfileString(ini, "Settings", "Connect Mode", "1");
    writeProfileString(ini, "Settings", "Update Server", "http://127.0.0.1:" + std::to_string(updatePort));
    writeProfileString(ini, "Settings", "Update Key", jsonText(ports, "update_key"));

    StandinSession standins(scratch.path() + "standins.log");
    ChildProcess program({exe}, scratch.path() + "program.out", scratch.path() + "program.err",
                         {{"DISPLAY", display},
                          {"QT_QPA_PLATFORM", "xcb"},
                          {"XDG_CONFIG_HOME", scratch.path() + "config"},
                          {"TMPDIR", scratch.path() + "tmp"},
                          {"XDG_RUNTIME_DIR", ""},
                          {"LD_LIBRARY_PATH", VELMORA_STANDIN_LIBVLC_DIR}});

    // The player starts on the receiver's stream playlist once the
    // automatic start has asked for the current channel.
    // It lives in the user's own folder inside TMPDIR.
    const std::string playlist =
        scratch.path() + "tmp/velmora-player-" + std::to_string(::getuid()) + "/lst.m3u";
    const auto runs = waitForStandinRuns(standins.logFile(), 1, 90000);
    ASSERT_GE(runs.size(), 1u) << readBytes(simLog) << readBytes(scratch.path() + "program.err");
    EXPECT_EQ(runs[0].program, "vlc");
    EXPECT_EQ(runs[0].args, (std::vector<std::string>{"-I", "dummy", playlist}));
    EXPECT_EQ(readBytes(playlist), "http://root:dreambox@" + address + "/video.m3u\r\n");

    // On the way there: the update check prepared its folders and asked the
    // update server, the Normal profile was written, the gate let Connect
    // through and Connect asked the receiver for its version and its page.
    EXPECT_TRUE(fs::is_directory(dir + "upd"));
    EXPECT_TRUE(fs::is_directory(dir + "Record"));
    const std::string log = readBytes(simLog);
    EXPECT_NE(log.find("/_Brivolt/DMB/VelmoraUltraLight/version.vrs"), std::string::npos) << log;
    EXPECT_NE(log.find("/version"), std::string::npos) << log;
    EXPECT_NE(log.find("/channels/getcurrent"), std::string::npos) << log;
    EXPECT_GT(fs::file_size(scratch.path() + "config/vlc/vlcrc"), 0u);

    // Ended as a user closes it: the settings saved, the player ended.
    writeProfileString(ini, "Settings", "VidMode", "Desktop");
    ::kill(program.pid(), SIGTERM);
    EXPECT_EQ(program.waitExit(30s), 0) << readBytes(scratch.path() + "program.err");
    EXPECT_EQ(readProfileString(ini, "Settings", "VidMode"), "Normal");
    EXPECT_EQ(readProfileString(ini, "Settings", "IP"), address);
    EXPECT_TRUE(waitForProcessEnd(runs[0].pid, 10000));
}

} // namespace
} // namespace velmora::testing
