/*
 * Builds the one Platform of the Windows services on first call and returns it on every call
 * after; each service is a function-local static, so all callers share the same objects for the
 * program's life.
 */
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
    static windowsos::WindowsMediaControls mediaControls;
    static Platform platform{folders, files, processes,         launcher,     playerLibrary,
                             clock,   sound, desktopBackground, mediaControls};
    return platform;
}

} // namespace velmora
