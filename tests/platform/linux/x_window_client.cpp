// A small X client standing in for the player: after an optional pause it
// shows one top-level window with the given class and title, and keeps it
// until it is ended. Like VLC when it opens its video output, it can drop the
// "below" state of its window after a while; once the window manager has
// taken it away, it marks its window with the property _VELMORA_TEST_DROPPED.
//   velmora-test-window CLASS TITLE [PAUSE_MS [DROP_BELOW_AFTER_MS]]
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

bool hasState(Display* d, Window window, Atom state) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(d, window, XInternAtom(d, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM, &type,
                           &format, &count, &after, &data) == Success &&
        data != nullptr) {
        const auto* atoms = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < count; ++i)
            found = found || atoms[i] == state;
    }
    if (data != nullptr)
        XFree(data);
    return found;
}

void dropBelow(Display* d, Window window) {
    const Atom below = XInternAtom(d, "_NET_WM_STATE_BELOW", False);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 0; // remove
    event.xclient.data.l[1] = static_cast<long>(below);
    event.xclient.data.l[3] = 1;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(d);
    for (int i = 0; i < 250 && hasState(d, window, below); ++i)
        ::usleep(20000);
    const long one = 1;
    XChangeProperty(d, window, XInternAtom(d, "_VELMORA_TEST_DROPPED", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&one), 1);
    XFlush(d);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    if (argc > 3)
        ::usleep(static_cast<useconds_t>(std::atoi(argv[3])) * 1000);
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr)
        return 1;
    const int screen = DefaultScreen(d);
    const Window window = XCreateSimpleWindow(d, RootWindow(d, screen), 10, 10, 320, 240, 0,
                                              BlackPixel(d, screen), WhitePixel(d, screen));
    std::string name = argv[1];
    std::string className = name;
    if (!className.empty())
        className[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(className[0])));
    XClassHint hint{name.data(), className.data()};
    XSetClassHint(d, window, &hint);
    XStoreName(d, window, argv[2]);
    XMapWindow(d, window);
    XFlush(d);
    if (argc > 4) {
        ::usleep(static_cast<useconds_t>(std::atoi(argv[4])) * 1000);
        dropBelow(d, window);
    }
    for (;;) {
        XEvent event;
        XNextEvent(d, &event);
    }
}
