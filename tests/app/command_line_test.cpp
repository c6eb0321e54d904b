// The program as a shell and a desktop see it: its command line, answered
// without a display, and the window class that ties its windows to its
// desktop entry.

#include "linux/child_process.h"
#include "temp_folder.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace velmora::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string commandOutput(const std::string& command) {
    std::string out;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

struct Outcome {
    int exitCode;
    std::string out;
    std::string err;
};

// Runs the program where no display can be reached: the X11 platform chosen
// and no display named, so that opening a window would end it at once.
Outcome runWithoutDisplay(const std::vector<std::string>& arguments) {
    TempFolder scratch;
    std::vector<std::string> argv{VELMORA_EXE};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ChildProcess program(
        argv, scratch.path() + "out", scratch.path() + "err",
        {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"QT_QPA_PLATFORM", "xcb"}});
    const int exitCode = program.waitExit(30s);
    return {exitCode, readBytes(scratch.path() + "out"), readBytes(scratch.path() + "err")};
}

TEST(CommandLine, HelpAndVersionNeedNoDisplay) {
    for (const char* help : {"--help", "-h"}) {
        const Outcome run = runWithoutDisplay({help});
        EXPECT_EQ(run.exitCode, 0) << help << run.err;
        EXPECT_EQ(run.out.rfind("Usage: velmora-player ", 0), 0u) << run.out;
        EXPECT_NE(run.out.find("--version"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("velmora-player(1)"), std::string::npos) << run.out;
        EXPECT_EQ(run.err, "");
    }
    for (const char* version : {"--version", "-v"}) {
        const Outcome run = runWithoutDisplay({version});
        EXPECT_EQ(run.exitCode, 0) << version << run.err;
        EXPECT_TRUE(std::regex_match(run.out, std::regex("Velmora Player v[0-9.]+ Build [0-9]+\n")))
            << run.out;
        EXPECT_EQ(run.err, "");
    }
    // Qt's own options before them pass.
    const Outcome run = runWithoutDisplay({"-style", "Fusion", "-reverse", "--help"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
}

TEST(CommandLine, WrongUsageIsReportedOnStandardErrorWithExitStatus2) {
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    for (const Case& wrong : std::vector<Case>{
             {{"--frobnicate"}, "velmora-player: unknown option '--frobnicate'\n"},
             {{"-x", "--help"}, "velmora-player: unknown option '-x'\n"},
             {{"recording.ts"}, "velmora-player: unexpected argument 'recording.ts'\n"},
             {{"-reverse", "-platform"}, "velmora-player: option '-platform' needs a value\n"},
             // Qt reads a value after "=" only for -style, -stylesheet and -qmljsdebugger.
             {{"-platform=offscreen"}, "velmora-player: unknown option '-platform=offscreen'\n"},
         }) {
        const Outcome run = runWithoutDisplay(wrong.arguments);
        EXPECT_EQ(run.exitCode, 2) << wrong.arguments[0];
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind(wrong.message, 0), 0u) << run.err;
        EXPECT_NE(run.err.find("Usage: velmora-player "), std::string::npos) << run.err;
    }
}

// The window's class and instance are the program's name, which the desktop
// entry names as its window class; the main window's title carries the
// version that --version prints.
TEST(CommandLine, WindowClassIsTheDesktopEntrysWindowClass) {
    TempFolder scratch;
    const std::string dir = scratch.path() + "Program Folder/";
    const std::string exe = dir + VELMORA_EXE_NAME;
    fs::create_directories(dir);
    fs::create_directories(scratch.path() + "config/vlc");
    fs::create_directories(scratch.path() + "tmp");
    fs::copy_file(VELMORA_EXE, exe);
    fs::copy_file(VELMORA_SOURCE_DIR "/data/main.htm", dir + "main.htm");
    std::ofstream(dir + "config.ini", std::ios::binary)
        << "[Settings]\r\nIP=\r\nPass=\r\nVidMode=Normal\r\nRec Mode=0\r\nConnect Mode=0\r\n";

    std::string display;
    const auto xvfb = virtualDisplayUnlessSet(display, 250, scratch.path());

    // Arguments after --webEngineArgs go to the browser engine unchecked.
    ChildProcess program({exe, "--webEngineArgs", "--velmora-unknown-engine-switch"},
                         scratch.path() + "program.out", scratch.path() + "program.err",
                         {{"DISPLAY", display},
                          {"QT_QPA_PLATFORM", "xcb"},
                          {"XDG_CONFIG_HOME", scratch.path() + "config"},
                          {"TMPDIR", scratch.path() + "tmp"}});
    const std::string env = "DISPLAY=" + display + " ";
    // Our window among any others of the program on this display (another
    // test may run the program on it at the same time): the one of our process.
    std::string windowId;
    std::string titleVersion;
    pollUntil(
        [&] {
            const std::string tree = commandOutput(env + "xwininfo -root -tree 2>/dev/null");
            const std::regex titled("(0x[0-9a-f]+) \"DreamBox Velmora Player[^\"]*( v[^\"]*)\"");
            for (std::sregex_iterator it(tree.begin(), tree.end(), titled), end; it != end; ++it) {
                const std::string id = (*it)[1].str();
                if (commandOutput(env + "xprop -id " + id + " _NET_WM_PID") ==
                    "_NET_WM_PID(CARDINAL) = " + std::to_string(program.pid()) + "\n") {
                    windowId = id;
                    titleVersion = (*it)[2].str();
                    return true;
                }
            }
            return false;
        },
        60s, 100ms);
    ASSERT_FALSE(windowId.empty()) << readBytes(scratch.path() + "program.err");

    const std::string windowClass = commandOutput(env + "xprop -id " + windowId + " WM_CLASS");
    EXPECT_EQ(windowClass, "WM_CLASS(STRING) = \"velmora-player\", \"velmora-player\"\n");

    std::smatch entry;
    const std::string desktopEntry = readBytes(VELMORA_SOURCE_DIR "/data/desktop/velmora-player.desktop.in");
    ASSERT_TRUE(std::regex_search(desktopEntry, entry, std::regex("\nStartupWMClass=([^\n]*)\n")));
    EXPECT_EQ(windowClass, "WM_CLASS(STRING) = \"" + entry[1].str() + "\", \"" + entry[1].str() + "\"\n");

    EXPECT_EQ(runWithoutDisplay({"--version"}).out, "Velmora Player" + titleVersion + "\n");

    ::kill(program.pid(), SIGTERM);
    EXPECT_EQ(program.waitExit(30s), 0) << readBytes(scratch.path() + "program.err");
}

} // namespace
} // namespace velmora::testing
