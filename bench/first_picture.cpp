// Waits for the first picture a player draws in its window, seen with the X
// DAMAGE extension: every window the player's process owns (told by the
// X-Resource extension) is watched for damage, and after each damage its
// contents are read back; the first time one of them shows anything but
// black is the first picture (a window's background, cleared as it is
// mapped, is black).
//
//   first_picture --pid PID [TIMEOUT_MS]
//     The player runs already (started by someone else).
//   first_picture --launch [TIMEOUT_MS] PROGRAM ARGUMENTS...
//     Starts the player itself, ends it once the picture has come, and
//     times from its start: the floor no program that starts a player can
//     go below.
//
// Prints {"pid":..,"first_picture_ns":..,"elapsed_ms":..} on standard output:
// first_picture_ns on the steady clock (CLOCK_MONOTONIC, as std::chrono's
// steady clock reads it, so a caller can compare its own times), elapsed_ms
// since the launch (--launch) or since this program started (--pid). Exits
// with 1 when no picture came in time, 2 on wrong use or no X server with
// the extensions.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>
#include <X11/extensions/Xdamage.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

bool g_failed = false;
int noteError(Display*, XErrorEvent*) {
    g_failed = true; // a window that went away while it was looked at
    return 0;
}

pid_t ownerOf(Display* d, Window window) {
    XResClientIdSpec spec{window, XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue* ids = nullptr;
    g_failed = false;
    if (XResQueryClientIds(d, 1, &spec, &count, &ids) != Success || g_failed)
        return 0;
    pid_t pid = 0;
    for (long i = 0; i < count; ++i)
        if (XResGetClientIdType(&ids[i]) == XRES_CLIENT_ID_PID)
            pid = XResGetClientPid(&ids[i]);
    XResClientIdsDestroy(count, ids);
    return pid;
}

void collectWindows(Display* d, Window window, std::vector<Window>& out) {
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    g_failed = false;
    if (XQueryTree(d, window, &root, &parent, &children, &count) == 0 || g_failed)
        return;
    for (unsigned int i = 0; i < count; ++i) {
        out.push_back(children[i]);
        collectWindows(d, children[i], out);
    }
    if (children != nullptr)
        XFree(children);
}

// True when the window shows anything but black (read back every few pixels).
bool showsPicture(Display* d, Window window) {
    XWindowAttributes attributes{};
    g_failed = false;
    if (XGetWindowAttributes(d, window, &attributes) == 0 || g_failed || attributes.map_state != IsViewable ||
        attributes.width < 2 || attributes.height < 2)
        return false;
    XImage* image = XGetImage(d, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr || g_failed)
        return false;
    bool picture = false;
    for (int y = 0; y < attributes.height && !picture; y += 7)
        for (int x = 0; x < attributes.width && !picture; x += 7)
            picture = (XGetPixel(image, x, y) & 0xffffff) != 0;
    XDestroyImage(image);
    return picture;
}

bool ended(pid_t pid) {
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

int usage() {
    std::fprintf(stderr, "usage: first_picture --pid PID [TIMEOUT_MS] | "
                         "first_picture --launch [TIMEOUT_MS] PROGRAM ARGUMENTS...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return usage();
    const auto start = Clock::now();
    const std::string mode = argv[1];
    int timeoutMs = 30000;
    pid_t pid = 0;
    bool launched = false;
    if (mode == "--pid") {
        pid = static_cast<pid_t>(std::atoi(argv[2]));
        if (argc > 3)
            timeoutMs = std::atoi(argv[3]);
    } else if (mode != "--launch") {
        return usage();
    }

    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) {
        std::fprintf(stderr, "first_picture: no X server\n");
        return 2;
    }
    XSetErrorHandler(noteError);
    int damageEvent = 0;
    int damageError = 0;
    int resEvent = 0;
    int resError = 0;
    if (!XDamageQueryExtension(d, &damageEvent, &damageError) ||
        !XResQueryExtension(d, &resEvent, &resError)) {
        std::fprintf(stderr, "first_picture: the X server lacks DAMAGE or X-Resource\n");
        return 2;
    }

    Clock::time_point launchedAt = start;
    if (mode == "--launch") {
        int first = 2;
        if (argc > 3 && std::strspn(argv[2], "0123456789") == std::strlen(argv[2])) {
            timeoutMs = std::atoi(argv[2]);
            first = 3;
        }
        if (first >= argc)
            return usage();
        launchedAt = Clock::now();
        if (::posix_spawnp(&pid, argv[first], nullptr, nullptr, argv + first, environ) != 0) {
            std::fprintf(stderr, "first_picture: %s could not be started\n", argv[first]);
            return 2;
        }
        launched = true;
    }
    if (pid <= 0)
        return usage();

    const Window root = DefaultRootWindow(d);
    std::map<Window, Damage> watched;
    const auto deadline = launchedAt + std::chrono::milliseconds(timeoutMs);
    Clock::time_point pictureAt{};
    bool found = false;
    while (!found && Clock::now() < deadline && !ended(pid)) {
        // Windows of the player that are new: watched, and looked at once
        // (they may have drawn before they were watched).
        std::vector<Window> windows;
        collectWindows(d, root, windows);
        for (const Window window : windows) {
            if (watched.count(window) != 0 || ownerOf(d, window) != pid)
                continue;
            g_failed = false;
            const Damage damage = XDamageCreate(d, window, XDamageReportNonEmpty);
            XSync(d, False);
            if (g_failed)
                continue;
            watched[window] = damage;
            if (showsPicture(d, window)) {
                pictureAt = Clock::now();
                found = true;
                break;
            }
        }
        // Damage: the damaged window is read back.
        while (!found && XPending(d) > 0) {
            XEvent event;
            XNextEvent(d, &event);
            if (event.type != damageEvent + XDamageNotify)
                continue;
            const auto* notify = reinterpret_cast<XDamageNotifyEvent*>(&event);
            XDamageSubtract(d, notify->damage, None, None);
            if (showsPicture(d, notify->drawable)) {
                pictureAt = Clock::now();
                found = true;
            }
        }
        if (found)
            break;
        // Until news from the server, or a short while to look for new windows.
        pollfd fd{ConnectionNumber(d), POLLIN, 0};
        ::poll(&fd, 1, 5);
    }

    if (launched) {
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    XCloseDisplay(d);
    if (!found) {
        std::fprintf(stderr, "first_picture: no picture from process %d: %s\n", static_cast<int>(pid),
                     ended(pid) ? "it ended" : "not in time");
        return 1;
    }
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(pictureAt.time_since_epoch()).count();
    std::printf("{\"pid\":%d,\"first_picture_ns\":%lld,\"elapsed_ms\":%.1f}\n", static_cast<int>(pid),
                static_cast<long long>(ns),
                std::chrono::duration<double, std::milli>(pictureAt - launchedAt).count());
    return 0;
}
