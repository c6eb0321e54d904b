#include "app/program_windows.h"

#include <QLineEdit>

namespace velmora {

ProgramWindows::ProgramWindows(Platform& platform)
    : mainWindow(platform)
    , moduleInstallerWindow(platform, &mainWindow)
    , parentalLockWindow(platform, *mainWindow.channelLabel, &mainWindow)
    , authorizationWindow(platform, *mainWindow.receiverPasswordEdit, parentalLockWindow, &mainWindow)
    , settingsWindow(platform, &mainWindow)
    , programUpdateWindow(platform, &mainWindow)
    , aboutWindow(*mainWindow.m_programVersion, &mainWindow) {
    moduleInstallerWindow.attach(mainWindow.m_programFilesFolder, settingsWindow.m_recorderInstalled);
    parentalLockWindow.setAuthorizationWindow(&authorizationWindow);
    programUpdateWindow.setCloseMainWindow([this] { mainWindow.close(); });
    mainWindow.attachWindows({&moduleInstallerWindow, &parentalLockWindow, &authorizationWindow,
                              &settingsWindow, &programUpdateWindow, &aboutWindow});
}

} // namespace velmora
