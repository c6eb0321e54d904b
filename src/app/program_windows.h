#pragma once

#include "about/about_window.h"
#include "app/main_window.h"
#include "parental/authorization_window.h"
#include "parental/parental_lock_window.h"
#include "receiver/channel_list_panel.h"
#include "receiver/recordings_window.h"
#include "receiver/timer_list_window.h"
#include "settings/settings_window.h"
#include "update/module_installer_window.h"
#include "update/program_update_window.h"

namespace velmora {

// The program's windows, created in the program's order (the main window
// first, the others as its children) and wired together as the program runs
// them. Destroyed in the reverse order.
struct ProgramWindows {
    explicit ProgramWindows(Platform& platform);
    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

    // Runs the event loop until the program ends, then ends the players and
    // the recorder once more: the program's last act.
    int exec();

    MainWindow mainWindow;
    ModuleInstallerWindow moduleInstallerWindow;
    ParentalLockWindow parentalLockWindow;
    AuthorizationWindow authorizationWindow;
    SettingsWindow settingsWindow;
    ProgramUpdateWindow programUpdateWindow;
    AboutWindow aboutWindow;
    // Beside the main window's channel view, on the main window's client.
    ChannelListPanel channelListPanel;
    // Windows of their own, opened from the main window; they ask the
    // receiver on its client and with its address and password.
    RecordingsWindow recordingsWindow;
    TimerListWindow timerListWindow;
};

} // namespace velmora
