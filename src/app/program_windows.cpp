/*
 * Creates every window of the program, the main window first and each other as its child, and
 * wires them together: the others read the main window's password, channel name, version and
 * receiver URLs through lambdas when called. exec runs Qt's event loop, then ends the players and
 * the recorder.
 */
#include "app/program_windows.h"

#include <QApplication>

namespace velmora {

// Members are built in their declaration order, so mainWindow exists before the others take its
// client, settings or parent pointer.
ProgramWindows::ProgramWindows(Platform& platform)
    : mainWindow(platform)
    , moduleInstallerWindow(platform, &mainWindow)
    , parentalLockWindow(
          platform, [this] { return mainWindow.channelName(); }, &mainWindow)
    , authorizationWindow(
          platform, [this] { return mainWindow.receiverPassword(); }, parentalLockWindow, &mainWindow)
    , settingsWindow(platform, mainWindow.settings(), &mainWindow)
    , programUpdateWindow(platform, &mainWindow)
    , aboutWindow([this] { return mainWindow.programVersion(); }, &mainWindow)
    , channelListPanel(
          platform.clock, mainWindow.httpClient(),
          [this](const std::string& path) { return mainWindow.receiverUrl(path); }, &mainWindow)
    , recordingsWindow(
          platform, [this](const std::string& path) { return mainWindow.receiverUrl(path); }, std::string(),
          std::string(), &mainWindow)
    , timerListWindow(
          mainWindow.httpClient(), [this](const std::string& path) { return mainWindow.receiverUrl(path); },
          &mainWindow) {
    // Windows of their own, not panels of the main window.
    recordingsWindow.setWindowFlag(Qt::Window);
    timerListWindow.setWindowFlag(Qt::Window);
    // The installer's test is evaluated each time it is asked: true while the settings window
    // reports no recorder installed.
    moduleInstallerWindow.attach([this] { return settingsWindow.recorderInstalled() == false; });
    parentalLockWindow.setAuthorizationWindow(&authorizationWindow);
    programUpdateWindow.setCloseMainWindow([this] { mainWindow.close(); });
    // The windows are passed by address; they live as long as this struct.
    mainWindow.attachWindows({&moduleInstallerWindow, &parentalLockWindow, &authorizationWindow,
                              &settingsWindow, &programUpdateWindow, &aboutWindow});
    mainWindow.attachChannelList(channelListPanel);
    mainWindow.attachDiskWindows(recordingsWindow, timerListWindow);
}

int ProgramWindows::exec() {
    const int result = QApplication::exec();
    // A handler that was still waiting when the close began may have resumed
    // since; whatever it was, no player or recorder outlives the program.
    mainWindow.endOutsidePrograms();
    return result;
}

} // namespace velmora
