// Program entry: creates the windows, the main window first, wires them
// together and runs the event loop, which shows the main window.
#include "app/command_line_options.h"
#include "app/program_windows.h"
#include "platform/end_requests.h"
#include "receiver/channel_view.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The name the program is started by, and of its desktop entry: docks group
// its windows with their launcher by it (the X11 window class).
constexpr const char* kProgramName = "velmora-player";

} // namespace

int main(int argc, char** argv) {
    const velmora::CommandLineReading reading =
        velmora::readCommandLine(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
    switch (reading.request) {
    case velmora::CommandLineRequest::Help:
        std::fputs(velmora::kCommandLineUsage, stdout);
        std::fputs(velmora::kCommandLineHelp, stdout);
        return 0;
    case velmora::CommandLineRequest::Version:
        std::printf("Velmora Player %s\n", velmora::kProgramVersion);
        return 0;
    case velmora::CommandLineRequest::WrongUsage:
        std::fputs(reading.complaint.c_str(), stderr);
        return 2;
    case velmora::CommandLineRequest::Run:
        break;
    }
    // The window's instance name, beside its class (the application name):
    // the program's name, not the executable's file name.
    std::vector<char*> arguments(argv, argv + argc);
    std::string nameOption = "-name", nameValue = kProgramName;
    if (!reading.instanceNamed && qEnvironmentVariableIsEmpty("RESOURCE_NAME"))
        arguments.insert(arguments.begin() + 1, {nameOption.data(), nameValue.data()});
    int argumentCount = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);

    velmora::prepareBrowserEngine();
    QCoreApplication::setApplicationName(QString::fromLatin1(kProgramName));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kProgramName));
    QApplication app(argumentCount, arguments.data());

    velmora::Platform& platform = velmora::systemPlatform();
    const QString exeFolder = QString::fromLocal8Bit(platform.folders.exeFolder());
    const QString icon = exeFolder + QStringLiteral("velmora-player.png");
    if (QFileInfo::exists(icon))
        QApplication::setWindowIcon(QIcon(icon));

    velmora::ProgramWindows windows(platform);
    velmora::MainWindow& mainWindow = windows.mainWindow;

    // SIGTERM and SIGINT close the main window as the user would, so the
    // settings are saved and the outside programs ended.
    const velmora::EndRequestWatch endRequests([&mainWindow] {
        QMetaObject::invokeMethod(
            &mainWindow, [&mainWindow] { mainWindow.close(); }, Qt::QueuedConnection);
    });

    // The event loop shows the main window once it runs, activated as a newly
    // shown window is (a bare X server without a window manager activates nothing).
    QTimer::singleShot(0, &mainWindow, [&mainWindow] {
        mainWindow.show();
        mainWindow.raise();
        mainWindow.activateWindow();
    });
    return windows.exec();
}
