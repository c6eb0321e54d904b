// The desktop background against a real X server (Xvfb) with a real EWMH
// window manager (openbox), and small X clients of ours standing in for the
// player and for other programs' windows.
#include "env_guard.h"
#include "platform/linux/linux_platform.h"
#include "standin_log.h"
#include "wait.h"

#include <gtest/gtest.h>

// After the test framework: the X headers define names such as None as macros.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace velmora {
namespace {

using linuxos::X11DesktopBackground;
using Outcome = DesktopBackground::Outcome;
using testing::EnvGuard;
using testing::pollUntil;

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
// How long the tests wait for the X server or the window manager, and how often they look.
constexpr std::chrono::milliseconds kPollLimit{10000};
constexpr std::chrono::milliseconds kPollStep{25};

// Collects the reports, which come from the service's own thread.
class Reports {
public:
    DesktopBackground::Report receiver() {
        return [this](Outcome outcome) {
            std::lock_guard lock(m_mutex);
            m_outcomes.push_back(outcome);
            m_changed.notify_all();
        };
    }
    std::optional<Outcome> waitForOne(int ms = 60000) {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return !m_outcomes.empty(); });
        return m_outcomes.empty() ? std::nullopt : std::optional<Outcome>(m_outcomes.front());
    }
    std::vector<Outcome> all() {
        std::lock_guard lock(m_mutex);
        return m_outcomes;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Outcome> m_outcomes;
};

// A child process of the test, ended and collected at the end.
class Child {
public:
    Child() = default;
    explicit Child(const std::vector<std::string>& args, int keepFd = -1) {
        std::vector<char*> argv;
        std::vector<std::string> strings = args;
        for (auto& s : strings)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (keepFd >= 0)
            ::posix_spawn_file_actions_adddup2(&actions, keepFd, 3);
        if (::posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = 0;
        ::posix_spawn_file_actions_destroy(&actions);
    }
    ~Child() { end(); }
    Child(Child&& other) noexcept
        : m_pid(std::exchange(other.m_pid, 0)) {}
    Child& operator=(Child&& other) noexcept {
        end();
        m_pid = std::exchange(other.m_pid, 0);
        return *this;
    }
    pid_t pid() const { return m_pid; }
    void end() {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = 0;
    }

private:
    pid_t m_pid = 0;
};

bool onPath(const std::string& program) {
    return !linuxos::LinuxLauncher().findProgram(program).empty();
}

Atom atom(Display* d, const char* name) {
    return XInternAtom(d, name, False);
}

std::vector<unsigned long> property32(Display* d, Window window, const char* name, Atom type) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(d, window, atom(d, name), 0, 4096, False, type, &actualType, &format, &count,
                           &after, &data) == Success &&
        data != nullptr && format == 32) {
        // Xlib hands 32-bit items over as longs, sign-extended.
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < count; ++i)
            values.push_back(items[i] & 0xFFFFFFFFUL);
    }
    if (data != nullptr)
        XFree(data);
    return values;
}

// An X server of the test's own, with or without a window manager; DISPLAY
// names it while it runs.
class XSession {
public:
    explicit XSession(bool windowManager, std::vector<std::string> serverOptions = {}) {
        if (!onPath("Xvfb") || (windowManager && !onPath("openbox"))) {
            m_missing = "Xvfb and openbox are not installed (scripts/setup installs them)";
            return;
        }
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        std::vector<std::string> args = {
            "Xvfb", "-displayfd",
            "3",    "-nolisten",
            "tcp",  "-screen",
            "0",    std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24"};
        args.insert(args.end(), serverOptions.begin(), serverOptions.end());
        m_server = Child(args, ready[1]);
        ::close(ready[1]);
        std::string number;
        char c = 0;
        while (::read(ready[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(ready[0]);
        if (number.empty())
            return;
        m_display.emplace("DISPLAY", ":" + number);
        m_connection = XOpenDisplay(nullptr);
        if (m_connection == nullptr)
            return;
        if (windowManager) {
            m_windowManager = Child({"openbox", "--sm-disable"});
            waitForWindowManager();
        }
    }
    ~XSession() {
        for (Child& client : m_clients)
            client.end();
        m_windowManager.end();
        if (m_connection != nullptr)
            XCloseDisplay(m_connection);
        m_server.end();
    }
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    // Empty when the session runs; otherwise why it does not.
    std::string missing() const {
        if (!m_missing.empty())
            return m_missing;
        return m_connection == nullptr ? "the X server did not start" : "";
    }
    Display* display() const { return m_connection; }
    Window root() const { return DefaultRootWindow(m_connection); }

    // Starts a window of ours in a process of its own; returns its process
    // id. With `dropBelowAfterMs` the client takes "below" away again then.
    pid_t startWindow(const std::string& className, const std::string& title, int pauseMs = 0,
                      int dropBelowAfterMs = -1) {
        std::vector<std::string> args = {VELMORA_TEST_WINDOW, className, title, std::to_string(pauseMs)};
        if (dropBelowAfterMs >= 0)
            args.push_back(std::to_string(dropBelowAfterMs));
        m_clients.emplace_back(args);
        return m_clients.back().pid();
    }
    // A process that never shows a window.
    pid_t startWindowless() {
        m_clients.emplace_back(std::vector<std::string>{"sleep", "60"});
        return m_clients.back().pid();
    }
    void end(pid_t pid) {
        for (Child& client : m_clients)
            if (client.pid() == pid)
                client.end();
    }

    // The managed window of that title, once it is there.
    Window windowTitled(const std::string& title, int ms = 10000) const {
        Window found = None;
        pollUntil(
            [&] {
                for (const unsigned long window :
                     property32(m_connection, root(), "_NET_CLIENT_LIST", XA_WINDOW)) {
                    char* name = nullptr;
                    const bool match =
                        XFetchName(m_connection, window, &name) != 0 && name != nullptr && title == name;
                    if (name != nullptr)
                        XFree(name);
                    if (match) {
                        found = window;
                        return true;
                    }
                }
                return false;
            },
            std::chrono::milliseconds(ms), kPollStep);
        return found;
    }

    std::vector<std::string> stateOf(Window window) const {
        std::vector<std::string> names;
        for (const unsigned long a : property32(m_connection, window, "_NET_WM_STATE", XA_ATOM)) {
            char* name = XGetAtomName(m_connection, a);
            names.emplace_back(name != nullptr ? name : "?");
            if (name != nullptr)
                XFree(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    // The manager announces itself before it manages new windows: it is
    // ready once a window of ours has been managed.
    void waitForWindowManager() {
        const Window probe = XCreateSimpleWindow(m_connection, root(), 0, 0, 10, 10, 0, 0, 0);
        XMapWindow(m_connection, probe);
        XFlush(m_connection);
        auto managed = [&] {
            const auto list = property32(m_connection, root(), "_NET_CLIENT_LIST", XA_WINDOW);
            return std::find(list.begin(), list.end(), probe) != list.end();
        };
        pollUntil(managed, kPollLimit, kPollStep);
        XDestroyWindow(m_connection, probe);
        XFlush(m_connection);
        pollUntil([&] { return !managed(); }, kPollLimit, kPollStep);
    }

    std::string m_missing;
    Child m_server;
    Child m_windowManager;
    std::vector<Child> m_clients;
    std::optional<EnvGuard> m_display;
    Display* m_connection = nullptr;
};

// Where these tools are missing the tests cannot run; a continuous
// integration run must have them.
#define REQUIRE_SESSION(session)                                                                             \
    do {                                                                                                     \
        const std::string why = (session).missing();                                                         \
        if (!why.empty()) {                                                                                  \
            if (const char* ci = std::getenv("CI"); ci != nullptr && std::string(ci) == "true")              \
                FAIL() << why;                                                                               \
            GTEST_SKIP() << why;                                                                             \
        }                                                                                                    \
    } while (false)

const std::vector<std::string> kBackgroundState = {"_NET_WM_STATE_BELOW", "_NET_WM_STATE_FULLSCREEN",
                                                   "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_SKIP_TASKBAR"};

// The player's window as the background: full screen, below the other
// windows, on every workspace, out of the task bar and the pager.
void expectBackground(const XSession& session, Window window) {
    Display* d = session.display();
    auto state = session.stateOf(window);
    state.erase(std::remove(state.begin(), state.end(), "_NET_WM_STATE_STICKY"), state.end());
    EXPECT_EQ(state, kBackgroundState);
    EXPECT_EQ(property32(d, window, "_NET_WM_DESKTOP", XA_CARDINAL), std::vector<unsigned long>{0xFFFFFFFF});
    XWindowAttributes attributes{};
    XGetWindowAttributes(d, window, &attributes);
    EXPECT_EQ(attributes.width, kScreenWidth);
    EXPECT_EQ(attributes.height, kScreenHeight);
    const auto stacking = property32(d, session.root(), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
    ASSERT_FALSE(stacking.empty());
    EXPECT_EQ(stacking.front(), window) << "the lowest of the managed windows";
    EXPECT_NE(property32(d, session.root(), "_NET_ACTIVE_WINDOW", XA_WINDOW),
              std::vector<unsigned long>{window})
        << "a background has no focus";
}

TEST(DesktopBackground, ThePlayersWindowIsTakenByItsOwnerTheMomentItAppearsAndBecomesTheBackground) {
    XSession session(true);
    REQUIRE_SESSION(session);
    // Other programs' windows of the player's class, one there before and one
    // that appears while the service looks.
    session.startWindow("vlc", "earlier player");
    ASSERT_NE(session.windowTitled("earlier player"), None);
    const pid_t player = session.startWindow("vlc", "player", 800);

    X11DesktopBackground background;
    Reports reports;
    background.start(static_cast<std::uint32_t>(player), reports.receiver());
    session.startWindow("vlc", "later player");

    EXPECT_EQ(reports.waitForOne(), Outcome::Done);
    const Window window = session.windowTitled("player");
    ASSERT_NE(window, None);
    expectBackground(session, window);
    for (const char* other : {"earlier player", "later player"}) {
        const Window otherWindow = session.windowTitled(other);
        ASSERT_NE(otherWindow, None);
        EXPECT_EQ(session.stateOf(otherWindow), std::vector<std::string>{}) << other;
    }
    EXPECT_EQ(reports.all().size(), 1u) << "one report";
}

// A zap made by keyboard in the program's window: the player's new window,
// which the window manager focuses as it appears, gives the focus back to
// the window that had it, and stays an ordinary window. A window of another
// program that takes the focus first keeps it; so does the last window when
// the player shows none in time.
TEST(DesktopBackground, ThePlayersNewWindowGivesTheFocusBackToTheWindowThatHadIt) {
    XSession session(true);
    REQUIRE_SESSION(session);
    Display* d = session.display();
    const auto active = [&] {
        const auto list = property32(d, session.root(), "_NET_ACTIVE_WINDOW", XA_WINDOW);
        return list.size() == 1 ? Window(list[0]) : Window(None);
    };
    session.startWindow("velmora", "program");
    const Window program = session.windowTitled("program");
    ASSERT_NE(program, None);
    ASSERT_TRUE(pollUntil([&] { return active() == program; }, kPollLimit, kPollStep));
    {
        X11DesktopBackground background;
        Reports reports;
        background.returnFocus(static_cast<std::uint32_t>(session.startWindow("vlc", "player", 300)),
                               reports.receiver());
        EXPECT_EQ(reports.waitForOne(), Outcome::Done);
        const Window player = session.windowTitled("player");
        ASSERT_NE(player, None);
        EXPECT_TRUE(pollUntil([&] { return active() == program; }, kPollLimit, kPollStep));
        EXPECT_EQ(session.stateOf(player), std::vector<std::string>{});
    }
    {
        X11DesktopBackground background;
        Reports reports;
        background.returnFocus(static_cast<std::uint32_t>(session.startWindow("vlc", "late player", 3000)),
                               reports.receiver());
        session.startWindow("editor", "editor");
        EXPECT_EQ(reports.waitForOne(), Outcome::Ignored);
        const Window editor = session.windowTitled("editor");
        ASSERT_NE(editor, None);
        EXPECT_TRUE(pollUntil([&] { return active() == editor; }, kPollLimit, kPollStep));
        // The late player's window comes: the focus is not taken from the editor.
        ASSERT_NE(session.windowTitled("late player"), None);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_NE(active(), program);
        EXPECT_EQ(reports.all().size(), 1u) << "one report";
    }
    {
        X11DesktopBackground background(X11DesktopBackground::Bounds{30000, 5000, 1500});
        Reports reports;
        background.returnFocus(static_cast<std::uint32_t>(session.startWindowless()), reports.receiver());
        EXPECT_EQ(reports.waitForOne(), Outcome::NoWindow);
    }
}

// VLC takes "below" away when it opens its video output, which may be after
// the window manager has done what it was asked: it is asked again.
TEST(DesktopBackground, AStateThePlayerTakesAwayIsAskedForAgain) {
    XSession session(true);
    REQUIRE_SESSION(session);
    session.startWindow("velmora", "main window");
    ASSERT_NE(session.windowTitled("main window"), None);
    const pid_t player = session.startWindow("vlc", "player", 0, 1500);
    X11DesktopBackground background;
    Reports reports;
    background.start(static_cast<std::uint32_t>(player), reports.receiver());
    EXPECT_EQ(reports.waitForOne(), Outcome::Done);
    const Window window = session.windowTitled("player");
    ASSERT_NE(window, None);
    Display* d = session.display();
    const bool dropped =
        pollUntil([&] { return !property32(d, window, "_VELMORA_TEST_DROPPED", XA_CARDINAL).empty(); },
                  kPollLimit, kPollStep);
    ASSERT_TRUE(dropped) << "the player took below away";
    // Asked again, the window manager puts back the state, then the stacking;
    // the focus goes back after that.
    const bool below = pollUntil(
        [&] {
            const auto state = session.stateOf(window);
            const auto stacking = property32(d, session.root(), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
            return std::find(state.begin(), state.end(), "_NET_WM_STATE_BELOW") != state.end() &&
                   !stacking.empty() && stacking.front() == window &&
                   property32(d, session.root(), "_NET_ACTIVE_WINDOW", XA_WINDOW) !=
                       std::vector<unsigned long>{window};
        },
        kPollLimit, kPollStep);
    EXPECT_TRUE(below);
    expectBackground(session, window);
    EXPECT_EQ(reports.all().size(), 1u) << "one report";
}

TEST(DesktopBackground, WithoutClientIdsTheNewWindowOfThePlayersClassIsTaken) {
    XSession session(true, {"-extension", "X-Resource"});
    REQUIRE_SESSION(session);
    session.startWindow("vlc", "earlier player");
    ASSERT_NE(session.windowTitled("earlier player"), None);
    const pid_t player = session.startWindow("vlc", "player", 1200);

    X11DesktopBackground background;
    Reports reports;
    background.start(static_cast<std::uint32_t>(player), reports.receiver());
    session.startWindow("editor", "another program");

    EXPECT_EQ(reports.waitForOne(), Outcome::Done);
    expectBackground(session, session.windowTitled("player"));
    EXPECT_EQ(session.stateOf(session.windowTitled("earlier player")), std::vector<std::string>{});
    EXPECT_EQ(session.stateOf(session.windowTitled("another program")), std::vector<std::string>{});
}

TEST(DesktopBackground, NoWindowManagerIsReported) {
    XSession session(false);
    REQUIRE_SESSION(session);
    const pid_t player = session.startWindow("vlc", "player");
    X11DesktopBackground background;
    Reports reports;
    background.start(static_cast<std::uint32_t>(player), reports.receiver());
    EXPECT_EQ(reports.waitForOne(), Outcome::NoWindowManager);
}

TEST(DesktopBackground, NoX11SessionIsReported) {
    const std::optional<std::string> displays[] = {std::nullopt, "", ":9876"};
    for (const auto& display : displays) {
        EnvGuard guard("DISPLAY", display);
        X11DesktopBackground background;
        Reports reports;
        background.start(static_cast<std::uint32_t>(::getpid()), reports.receiver());
        EXPECT_EQ(reports.waitForOne(), Outcome::NoSession) << display.value_or("(unset)");
    }
}

TEST(DesktopBackground, APlayerThatShowsNoWindowInTimeOrEndsFirstIsReported) {
    XSession session(true);
    REQUIRE_SESSION(session);
    {
        X11DesktopBackground background(X11DesktopBackground::Bounds{1500, 5000});
        Reports reports;
        background.start(static_cast<std::uint32_t>(session.startWindowless()), reports.receiver());
        EXPECT_EQ(reports.waitForOne(), Outcome::NoWindow);
    }
    {
        // No waiting for a window once the player has ended.
        X11DesktopBackground background(X11DesktopBackground::Bounds{600000, 5000});
        Reports reports;
        const pid_t player = session.startWindowless();
        background.start(static_cast<std::uint32_t>(player), reports.receiver());
        session.end(player);
        EXPECT_EQ(reports.waitForOne(), Outcome::PlayerEnded);
    }
    {
        // A player that did not start.
        X11DesktopBackground background;
        Reports reports;
        background.start(0, reports.receiver());
        EXPECT_EQ(reports.waitForOne(), Outcome::PlayerEnded);
    }
}

// A window manager that announces itself and lists the windows but does
// nothing it is asked.
TEST(DesktopBackground, AWindowManagerThatIgnoresTheRequestIsReported) {
    XSession session(false);
    REQUIRE_SESSION(session);
    Display* d = session.display();
    const Window check = XCreateSimpleWindow(d, session.root(), 0, 0, 1, 1, 0, 0, 0);
    XChangeProperty(d, check, atom(d, "_NET_SUPPORTING_WM_CHECK"), XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&check), 1);
    XChangeProperty(d, session.root(), atom(d, "_NET_SUPPORTING_WM_CHECK"), XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&check), 1);
    const pid_t player = session.startWindow("vlc", "player");
    // Without a manager the client's window is mapped as it is; list it.
    Window window = None;
    pollUntil(
        [&] {
            Window rootReturn = None;
            Window parent = None;
            Window* children = nullptr;
            unsigned int count = 0;
            XQueryTree(d, session.root(), &rootReturn, &parent, &children, &count);
            for (unsigned int c = 0; c < count; ++c)
                if (children[c] != check)
                    window = children[c];
            if (children != nullptr)
                XFree(children);
            return window != None;
        },
        kPollLimit, kPollStep);
    ASSERT_NE(window, None);
    XChangeProperty(d, session.root(), atom(d, "_NET_CLIENT_LIST"), XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&window), 1);
    XFlush(d);

    X11DesktopBackground background(X11DesktopBackground::Bounds{30000, 1000});
    Reports reports;
    background.start(static_cast<std::uint32_t>(player), reports.receiver());
    EXPECT_EQ(reports.waitForOne(), Outcome::Ignored);
    EXPECT_EQ(session.stateOf(window), std::vector<std::string>{});
}

TEST(DesktopBackground, ACancelledOrReplacedRequestReportsNothing) {
    XSession session(true);
    REQUIRE_SESSION(session);
    const pid_t windowless = session.startWindowless();
    X11DesktopBackground background(X11DesktopBackground::Bounds{600000, 5000});
    Reports first;
    background.start(static_cast<std::uint32_t>(windowless), first.receiver());
    background.cancel();
    background.cancel(); // twice is harmless

    // A new start replaces the request still waiting.
    Reports second;
    Reports third;
    background.start(static_cast<std::uint32_t>(windowless), second.receiver());
    const pid_t player = session.startWindow("vlc", "player");
    background.start(static_cast<std::uint32_t>(player), third.receiver());
    EXPECT_EQ(third.waitForOne(), Outcome::Done);
    EXPECT_TRUE(first.all().empty());
    EXPECT_TRUE(second.all().empty());
}

} // namespace
} // namespace velmora
