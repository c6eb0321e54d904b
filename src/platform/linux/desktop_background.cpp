// The desktop background on X11. The player's window is found among the
// windows the window manager manages: through the X-Resource extension, which
// tells the process of the client that owns each window (the player sets no
// _NET_WM_PID), or, on a server without it, as the new window of class "vlc".
// The window manager is then asked with EWMH client messages to keep it full
// screen, below the others, on every workspace and out of the task bar and
// pager, and its answer is read back from the window's state.
#include "platform/linux/linux_platform.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <poll.h>
#include <set>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

namespace velmora::linuxos {

namespace {

using Outcome = DesktopBackground::Outcome;
using SteadyClock = std::chrono::steady_clock;

// Xlib hands protocol errors to one handler for the whole process. Ours notes
// the errors of this thread's connection (a window that went away while it was
// looked at) and passes every other on to the handler it replaced.
thread_local Display* t_display = nullptr;
thread_local bool t_failed = false;
XErrorHandler g_previousHandler = nullptr;

int noteError(Display* display, XErrorEvent* event) {
    if (display == t_display) {
        t_failed = true;
        return 0;
    }
    return g_previousHandler != nullptr ? g_previousHandler(display, event) : 0;
}

class Connection {
public:
    Connection() {
        static std::once_flag installed;
        std::call_once(installed, [] { g_previousHandler = XSetErrorHandler(noteError); });
        m_display = XOpenDisplay(nullptr);
        t_display = m_display;
    }
    ~Connection() {
        if (m_display != nullptr)
            XCloseDisplay(m_display);
        t_display = nullptr;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    Display* display() const { return m_display; }

private:
    Display* m_display = nullptr;
};

struct Atoms {
    Atom supportingWmCheck, supported, clientList, activeWindow, wmState, fullscreen, below, sticky,
        skipTaskbar, skipPager, wmDesktop, clientListStacking;

    explicit Atoms(Display* d) {
        const char* names[] = {
            "_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED",       "_NET_CLIENT_LIST",
            "_NET_ACTIVE_WINDOW",       "_NET_WM_STATE",        "_NET_WM_STATE_FULLSCREEN",
            "_NET_WM_STATE_BELOW",      "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR",
            "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_DESKTOP",      "_NET_CLIENT_LIST_STACKING"};
        Atom atoms[std::size(names)] = {};
        XInternAtoms(d, const_cast<char**>(names), static_cast<int>(std::size(names)), False, atoms);
        supportingWmCheck = atoms[0];
        supported = atoms[1];
        clientList = atoms[2];
        activeWindow = atoms[3];
        wmState = atoms[4];
        fullscreen = atoms[5];
        below = atoms[6];
        sticky = atoms[7];
        skipTaskbar = atoms[8];
        skipPager = atoms[9];
        wmDesktop = atoms[10];
        clientListStacking = atoms[11];
    }
};

constexpr unsigned long kEveryWorkspace = 0xFFFFFFFF;
constexpr auto kSettleTime = std::chrono::milliseconds(400);
// How often states that went are asked for again, at most.
constexpr auto kAskAgainAfter = std::chrono::milliseconds(500);

// A property of 32-bit items; empty when the window or the property is missing.
std::vector<unsigned long> property32(Display* d, Window window, Atom name, Atom type) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    t_failed = false;
    const int status = XGetWindowProperty(d, window, name, 0, 1L << 16, False, type, &actualType, &format,
                                          &count, &after, &data);
    std::vector<unsigned long> values;
    // Xlib hands 32-bit items over as longs, sign-extended.
    if (status == Success && !t_failed && actualType == type && format == 32 && data != nullptr) {
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < count; ++i)
            values.push_back(items[i] & 0xFFFFFFFFUL);
    }
    if (data != nullptr)
        XFree(data);
    return values;
}

bool contains(const std::vector<unsigned long>& values, unsigned long value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// A window manager that follows EWMH names its check window on the root and on
// the check window itself.
bool hasEwmhWindowManager(Display* d, Window root, const Atoms& atoms) {
    const auto check = property32(d, root, atoms.supportingWmCheck, XA_WINDOW);
    if (check.size() != 1)
        return false;
    const auto self = property32(d, check[0], atoms.supportingWmCheck, XA_WINDOW);
    return self.size() == 1 && self[0] == check[0];
}

bool hasClientIds(Display* d) {
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    return XResQueryExtension(d, &eventBase, &errorBase) != 0 && XResQueryVersion(d, &major, &minor) != 0 &&
           (major > 1 || (major == 1 && minor >= 2));
}

// The process of the client that created the window; 0 when not known.
pid_t ownerOf(Display* d, Window window) {
    XResClientIdSpec spec{window, XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue* ids = nullptr;
    t_failed = false;
    if (XResQueryClientIds(d, 1, &spec, &count, &ids) != Success || t_failed)
        return 0;
    pid_t pid = 0;
    for (long i = 0; i < count; ++i)
        if (XResGetClientIdType(&ids[i]) == XRES_CLIENT_ID_PID)
            pid = std::max<pid_t>(XResGetClientPid(&ids[i]), 0);
    XResClientIdsDestroy(count, ids);
    return pid;
}

bool sameIgnoringCase(const char* text, const char* expected) {
    if (text == nullptr)
        return false;
    for (; *text != '\0' && *expected != '\0'; ++text, ++expected)
        if (std::tolower(static_cast<unsigned char>(*text)) != *expected)
            return false;
    return *text == '\0' && *expected == '\0';
}

bool isPlayerClass(Display* d, Window window) {
    XClassHint hint{};
    t_failed = false;
    if (XGetClassHint(d, window, &hint) == 0 || t_failed)
        return false;
    const bool player = sameIgnoringCase(hint.res_name, "vlc") || sameIgnoringCase(hint.res_class, "vlc");
    XFree(hint.res_name);
    XFree(hint.res_class);
    return player;
}

bool processEnded(std::uint32_t pid) {
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

enum class Wait { Woken, TimedOut, Cancelled };

// Waits for news from the X server until `until` (at most a quarter second, so
// that what is not announced by an event is looked at again), or for `cancel`.
Wait waitForNews(Display* d, int cancel, SteadyClock::time_point until) {
    XEvent event;
    bool news = false;
    while (XPending(d) > 0) {
        XNextEvent(d, &event);
        news = true;
    }
    if (news)
        return Wait::Woken;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - SteadyClock::now()).count();
    if (left <= 0)
        return Wait::TimedOut;
    pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {cancel, POLLIN, 0}};
    const int ready = ::poll(fds, 2, static_cast<int>(std::min<long long>(left, 250)));
    if (ready > 0 && (fds[1].revents & POLLIN) != 0)
        return Wait::Cancelled;
    return Wait::Woken;
}

// A request to the window manager about `window`.
void sendClientMessage(Display* d, Window root, Window window, Atom type, std::initializer_list<long> data) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    std::copy(data.begin(), data.end(), event.xclient.data.l);
    XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

Window activeWindow(Display* d, Window root, const Atoms& atoms) {
    const auto active = property32(d, root, atoms.activeWindow, XA_WINDOW);
    return active.size() == 1 ? active[0] : None;
}

// A background takes no focus: window managers raise a focused full-screen
// window above all others.
void refuseFocus(Display* d, Window window) {
    XWMHints* hints = XGetWMHints(d, window);
    if (hints == nullptr)
        hints = XAllocWMHints();
    if (hints == nullptr)
        return;
    hints->flags |= InputHint;
    hints->input = False;
    XSetWMHints(d, window, hints);
    XFree(hints);
}

// True once the window is kept as asked. What the window manager does not
// support is not waited for, but full screen and below always are.
bool honoured(Display* d, Window window, const Atoms& atoms, const std::vector<unsigned long>& supported) {
    const auto state = property32(d, window, atoms.wmState, XA_ATOM);
    const auto desktop = property32(d, window, atoms.wmDesktop, XA_CARDINAL);
    auto kept = [&](Atom atom) { return contains(state, atom) || !contains(supported, atom); };
    const bool everywhere = contains(state, atoms.sticky) ||
                            (desktop.size() == 1 && desktop[0] == kEveryWorkspace) ||
                            (!contains(supported, atoms.sticky) && !contains(supported, atoms.wmDesktop));
    return contains(state, atoms.fullscreen) && contains(state, atoms.below) && kept(atoms.skipTaskbar) &&
           kept(atoms.skipPager) && everywhere;
}

// Waits, while the player lives, for news on the display until `until`:
// false when the request ends here, reported (the player ended, no window in
// time) or cancelled.
bool awaitPlayerWindow(Display* d, std::uint32_t pid, int cancel, SteadyClock::time_point until,
                       const DesktopBackground::Report& report) {
    if (processEnded(pid)) {
        report(Outcome::PlayerEnded);
        return false;
    }
    const Wait wait = waitForNews(d, cancel, until);
    if (wait == Wait::TimedOut)
        report(Outcome::NoWindow);
    return wait == Wait::Woken;
}

// One request's X session, opened when there is a display whose window
// manager keeps the desktop conventions and a player to look for; `refusal`
// is the outcome to report otherwise. It watches the root's properties, and
// tells the player's windows by their owner's process where the server gives
// client ids (by class otherwise).
struct PlayerSession {
    std::optional<Connection> connection;
    Window root = None;
    std::optional<Atoms> atoms;
    bool byOwner = false;
    std::optional<Outcome> refusal;

    explicit PlayerSession(std::uint32_t pid) {
        const char* name = std::getenv("DISPLAY");
        if (name == nullptr || *name == '\0') {
            refusal = Outcome::NoSession;
            return;
        }
        Display* d = connection.emplace().display();
        if (d == nullptr) {
            refusal = Outcome::NoSession;
            return;
        }
        root = DefaultRootWindow(d);
        atoms.emplace(d);
        if (!hasEwmhWindowManager(d, root, *atoms)) {
            refusal = Outcome::NoWindowManager;
            return;
        }
        if (pid == 0) {
            refusal = Outcome::PlayerEnded;
            return;
        }
        byOwner = hasClientIds(d);
        XSelectInput(d, root, PropertyChangeMask);
    }
    Display* display() const { return connection->display(); }
};

// Runs a request about the player's window in its session, which it hands
// over as the display, its root and atoms, and whether windows are told by
// their owner; a session that cannot serve reports why instead.
template <typename Request>
void inPlayerSession(std::uint32_t pid, const DesktopBackground::Report& report, Request request) {
    const PlayerSession session(pid);
    if (session.refusal)
        return report(*session.refusal);
    request(session.display(), session.root, *session.atoms, session.byOwner);
}

// The whole request: reports once, unless cancelled first, and keeps the
// window as the background while the player lives.
void makeBackground(Display* d, Window root, const Atoms& atoms, bool byOwner, std::uint32_t pid,
                    X11DesktopBackground::Bounds bounds, int cancel,
                    const DesktopBackground::Report& report) {
    // The windows that had the focus, latest last: the player's window
    // gives it back to the latest other one.
    std::vector<Window> focusHistory;
    const auto noteFocus = [&] {
        const Window active = activeWindow(d, root, atoms);
        if (active != None && (focusHistory.empty() || focusHistory.back() != active))
            focusHistory.push_back(active);
        return active;
    };
    // Without client ids, only a window that was not there before can be the player's.
    std::set<unsigned long> looked;
    if (!byOwner)
        for (const unsigned long window : property32(d, root, atoms.clientList, XA_WINDOW))
            looked.insert(window);

    Window player = None;
    const auto windowDeadline = SteadyClock::now() + std::chrono::milliseconds(bounds.windowMs);
    while (player == None) {
        noteFocus();
        for (const unsigned long window : property32(d, root, atoms.clientList, XA_WINDOW)) {
            if (!looked.insert(window).second)
                continue;
            if (byOwner ? ownerOf(d, window) == static_cast<pid_t>(pid) : isPlayerClass(d, window)) {
                player = window;
                break;
            }
        }
        if (player != None)
            break;
        if (!awaitPlayerWindow(d, pid, cancel, windowDeadline, report))
            return;
    }

    XSelectInput(d, player, PropertyChangeMask);
    refuseFocus(d, player);
    // Two states a message: add, the states, and that an application asks.
    const auto askForBackground = [&] {
        const long add = 1;
        const long application = 1;
        const auto state = [](Atom a) { return static_cast<long>(a); };
        sendClientMessage(d, root, player, atoms.wmState,
                          {add, state(atoms.fullscreen), state(atoms.below), application});
        sendClientMessage(d, root, player, atoms.wmState,
                          {add, state(atoms.sticky), state(atoms.skipTaskbar), application});
        sendClientMessage(d, root, player, atoms.wmState, {add, state(atoms.skipPager), 0, application});
        sendClientMessage(d, root, player, atoms.wmDesktop,
                          {static_cast<long>(kEveryWorkspace), application});
        XFlush(d);
    };
    askForBackground();
    auto lastAsked = SteadyClock::now();

    // The focus goes back to the window that had it before the player's
    // window (asked as a pager would, which window managers do not hold
    // back). The player's window may also be about to get it: the manager
    // focuses a new window after listing it.
    const auto focusBefore = [&] {
        for (auto it = focusHistory.rbegin(); it != focusHistory.rend(); ++it)
            if (*it != player)
                return *it;
        // No other window had the focus yet (a busy window manager may not
        // have given it before the player's window came): the topmost other
        // window takes it.
        const auto stacking = property32(d, root, atoms.clientListStacking, XA_WINDOW);
        for (auto it = stacking.rbegin(); it != stacking.rend(); ++it)
            if (*it != player)
                return Window(*it);
        return Window(None);
    };
    const auto giveFocusBack = [&](Window active) {
        const Window before = focusBefore();
        if (before != None && (active == player || active == before)) {
            sendClientMessage(d, root, before, atoms.activeWindow,
                              {2, CurrentTime, static_cast<long>(player)});
            XFlush(d);
        }
    };
    giveFocusBack(noteFocus());

    // Done once the window has been kept so for a moment: a focus the manager
    // gave the new window may only arrive after it was given back. The player
    // itself may take states back while it sets up its picture (VLC drops
    // "below" when it opens its video output): whatever goes is asked for
    // again, as long as the player's window lives.
    const auto supported = property32(d, root, atoms.supported, XA_ATOM);
    const auto confirmDeadline = SteadyClock::now() + std::chrono::milliseconds(bounds.confirmMs);
    constexpr auto kNotKept = SteadyClock::time_point::max();
    auto keptSince = kNotKept;
    bool reported = false;
    for (;;) {
        const Window active = noteFocus();
        const bool statesKept = honoured(d, player, atoms, supported);
        if (t_failed) { // the window has gone
            if (!reported)
                report(Outcome::PlayerEnded);
            return;
        }
        const bool kept = statesKept && (active != player || focusBefore() == None);
        const auto now = SteadyClock::now();
        if (!kept)
            keptSince = kNotKept;
        else if (keptSince == kNotKept)
            keptSince = now;
        if (!reported && keptSince != kNotKept && now - keptSince >= kSettleTime) {
            report(Outcome::Done);
            reported = true;
        }
        if (!reported && now >= confirmDeadline)
            return report(Outcome::Ignored);
        if (!statesKept && now - lastAsked >= kAskAgainAfter) {
            askForBackground();
            lastAsked = now;
        }
        if (active == player)
            giveFocusBack(active);
        if (reported && processEnded(pid))
            return;

        auto until = now + std::chrono::seconds(1);
        if (!reported)
            until = std::min(until, keptSince != kNotKept ? keptSince + kSettleTime : confirmDeadline);
        if (!statesKept)
            until = std::min(until, lastAsked + kAskAgainAfter);
        if (waitForNews(d, cancel, until) == Wait::Cancelled)
            return;
    }
}

// The whole focus request: reports once, unless cancelled first.
void returnFocusFromPlayer(Display* d, Window root, const Atoms& atoms, bool byOwner, std::uint32_t pid,
                           int focusMs, int cancel, const DesktopBackground::Report& report) {
    // The window the focus goes back to: the one that has it now.
    const Window before = activeWindow(d, root, atoms);
    if (before == None)
        return report(Outcome::Ignored);
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(focusMs);
    for (;;) {
        const Window active = activeWindow(d, root, atoms);
        // None between two focused windows says nothing yet.
        if (active != None && active != before) {
            const bool player =
                byOwner ? ownerOf(d, active) == static_cast<pid_t>(pid) : isPlayerClass(d, active);
            // Another program's window: the user went there; it keeps the focus.
            if (!player)
                return report(Outcome::Ignored);
            // Asked as a pager would, which window managers do not hold back.
            sendClientMessage(d, root, before, atoms.activeWindow,
                              {2, CurrentTime, static_cast<long>(active)});
            XFlush(d);
            return report(Outcome::Done);
        }
        if (!awaitPlayerWindow(d, pid, cancel, deadline, report))
            return;
    }
}

} // namespace

X11DesktopBackground::X11DesktopBackground()
    : X11DesktopBackground(Bounds{}) {}

X11DesktopBackground::X11DesktopBackground(Bounds bounds)
    : m_bounds(bounds) {}

X11DesktopBackground::~X11DesktopBackground() {
    cancel();
}

void X11DesktopBackground::start(std::uint32_t pid, Report report) {
    cancel();
    m_cancel = ::eventfd(0, EFD_CLOEXEC);
    m_worker = std::thread([pid, bounds = m_bounds, cancel = m_cancel, report = std::move(report)] {
        inPlayerSession(pid, report, [&](Display* d, Window root, const Atoms& atoms, bool byOwner) {
            makeBackground(d, root, atoms, byOwner, pid, bounds, cancel, report);
        });
    });
}

void X11DesktopBackground::returnFocus(std::uint32_t pid, Report report) {
    cancel();
    m_cancel = ::eventfd(0, EFD_CLOEXEC);
    m_worker = std::thread([pid, focusMs = m_bounds.focusMs, cancel = m_cancel, report = std::move(report)] {
        inPlayerSession(pid, report, [&](Display* d, Window root, const Atoms& atoms, bool byOwner) {
            returnFocusFromPlayer(d, root, atoms, byOwner, pid, focusMs, cancel, report);
        });
    });
}

void X11DesktopBackground::cancel() {
    if (m_worker.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(m_cancel, &one, sizeof one);
        m_worker.join();
    }
    if (m_cancel >= 0) {
        ::close(m_cancel);
        m_cancel = -1;
    }
}

} // namespace velmora::linuxos

namespace velmora {

std::string_view desktopProfileOutputLine() {
    // VLC on Linux has no wallpaper output.
    return "#vout=";
}

} // namespace velmora
