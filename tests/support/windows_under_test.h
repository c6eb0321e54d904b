#pragma once

// The program's windows in a test, made by ProgramWindows as the program makes
// them; each pointer names its window while the windows exist.

#include "app/program_windows.h"

#include <memory>

namespace velmora::testing {

class WindowsUnderTest {
public:
    // Replaces any windows made before.
    void openWindows(Platform& platform) {
        destroyWindows();
        windows = std::make_unique<ProgramWindows>(platform);
        mainWindow = &windows->mainWindow;
        moduleInstallerWindow = &windows->moduleInstallerWindow;
        parentalLockWindow = &windows->parentalLockWindow;
        authorizationWindow = &windows->authorizationWindow;
        settingsWindow = &windows->settingsWindow;
        programUpdateWindow = &windows->programUpdateWindow;
        aboutWindow = &windows->aboutWindow;
    }

    void destroyWindows() {
        windows.reset();
        mainWindow = nullptr;
        moduleInstallerWindow = nullptr;
        parentalLockWindow = nullptr;
        authorizationWindow = nullptr;
        settingsWindow = nullptr;
        programUpdateWindow = nullptr;
        aboutWindow = nullptr;
    }

    std::unique_ptr<ProgramWindows> windows;
    MainWindow* mainWindow = nullptr;
    ModuleInstallerWindow* moduleInstallerWindow = nullptr;
    ParentalLockWindow* parentalLockWindow = nullptr;
    AuthorizationWindow* authorizationWindow = nullptr;
    SettingsWindow* settingsWindow = nullptr;
    ProgramUpdateWindow* programUpdateWindow = nullptr;
    AboutWindow* aboutWindow = nullptr;
};

} // namespace velmora::testing
