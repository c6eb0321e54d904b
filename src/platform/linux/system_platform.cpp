/*
 * Builds each Linux service once, on the first call, as a function-local static, and returns the
 * same Platform of references every time. C++ runs that first construction only once, even across
 * threads.
 */
#include "platform/linux/linux_platform.h"

namespace velmora {

Platform& systemPlatform() {
    static linuxos::LinuxFolders folders;
    static linuxos::LinuxFiles files;
    static linuxos::LinuxProcesses processes;
    static linuxos::LinuxLauncher launcher;
    static linuxos::LinuxPlayerLibrary playerLibrary;
    static linuxos::LinuxClock clock;
    static linuxos::LinuxSound sound;
    static linuxos::X11DesktopBackground desktopBackground;
    static linuxos::MprisMediaControls mediaControls;
    static Platform platform{folders, files, processes,         launcher,     playerLibrary,
                             clock,   sound, desktopBackground, mediaControls};
    return platform;
}

} // namespace velmora
