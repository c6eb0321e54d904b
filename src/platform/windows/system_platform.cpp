#include "platform/windows/windows_platform.h"

namespace velmora {

Platform& systemPlatform() {
    static windowsos::WindowsFolders folders;
    static windowsos::WindowsFiles files;
    static windowsos::WindowsProcesses processes;
    static windowsos::WindowsLauncher launcher;
    static windowsos::WindowsPlayerLibrary playerLibrary;
    static windowsos::WindowsClock clock;
    static windowsos::WindowsSound sound;
    static windowsos::WindowsDesktopBackground desktopBackground;
    static Platform platform{folders,       files, processes, launcher,
                             playerLibrary, clock, sound,     desktopBackground};
    return platform;
}

} // namespace velmora
