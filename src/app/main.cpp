// Program entry: creates the windows, the main window first, wires them
// together and runs the event loop, which shows the main window.
#include "app/command_line_options.h"
#include "app/program_windows.h"
#include "receiver/channel_view.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// The name the program is started by, and of its desktop entry: docks group
// its windows with their launcher by it (the X11 window class).
constexpr const char* kProgramName = "velmora-player";

int g_signalPipe[2] = {-1, -1};

void onTerminationSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

// SIGTERM and SIGINT close the main window as the user would, so the settings
// are saved and the outside programs ended.
void closeOnTerminationSignals(QWidget& mainWindow) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &mainWindow);
    QObject::connect(notifier, &QSocketNotifier::activated, &mainWindow, [&mainWindow] {
        char bytes[16];
        while (::read(g_signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        mainWindow.close();
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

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

    closeOnTerminationSignals(mainWindow);

    // The event loop shows the main window once it runs, activated as a newly
    // shown window is (a bare X server without a window manager activates nothing).
    QTimer::singleShot(0, &mainWindow, [&mainWindow] {
        mainWindow.show();
        mainWindow.raise();
        mainWindow.activateWindow();
    });
    return windows.exec();
}
