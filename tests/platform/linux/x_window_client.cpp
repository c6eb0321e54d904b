// A small X client standing in for the player: after an optional pause it
// shows one top-level window with the given class and title, and keeps it
// until it is ended.
//   velmora-test-window CLASS TITLE [PAUSE_MS]
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <unistd.h>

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
    for (;;) {
        XEvent event;
        XNextEvent(d, &event);
    }
}
