#pragma once

#include "platform/clock.h"
#include "platform/desktop_background.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/launcher.h"
#include "platform/media_controls.h"
#include "platform/player_library.h"
#include "platform/processes.h"
#include "platform/sound.h"

namespace velmora {

// The services the program uses, passed to every window and module.
struct Platform {
    Folders& folders;
    Files& files;
    Processes& processes;
    Launcher& launcher;
    PlayerLibrary& playerLibrary;
    Clock& clock;
    Sound& sound;
    DesktopBackground& desktopBackground;
    MediaControls& mediaControls;
};

// The services of the system the program runs on.
Platform& systemPlatform();

} // namespace velmora
