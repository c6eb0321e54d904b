// Program entry: creates the windows, the main window first, wires them
// together and runs the event loop, which shows the main window.
#include "app/program_windows.h"
#include "receiver/channel_view.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// The name the program is started by, and of its desktop entry: docks group
// its windows with their launcher by it (the X11 window class).
constexpr const char* kProgramName = "velmora-player";

constexpr const char* kUsage = "Usage: velmora-player [-h|--help] [-v|--version] [Qt options]\n";

constexpr const char* kHelp =
    "Velmora Player shows the channel page of an Enigma-1 (DreamBox) satellite receiver,\n"
    "plays the channel picked there in VLC and can record it with wget.\n"
    "\n"
    "  -h, --help      show this help and exit\n"
    "  -v, --version   show the version and exit\n"
    "\n"
    "Qt's own options are taken as well (for example -platform NAME, -display DISPLAY,\n"
    "-style STYLE, -reverse; see qt6options(7)); every argument after --webEngineArgs\n"
    "goes to the browser engine.\n"
    "\n"
    "The settings (config.ini), the parental lock list (lst.lck), downloaded updates\n"
    "and the recordings (Record/) live in the program's folder; the velmora-player\n"
    "start script of an installation keeps that folder for each user in\n"
    "~/.local/share/velmora-player. More in velmora-player(1).\n";

// Qt's own command-line options, and whether each takes a value.
struct QtOption {
    std::string_view name;
    bool takesValue;
};
constexpr QtOption kQtOptions[] = {
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qwindowgeometry", true},
    {"qwindowtitle", true},
    {"qwindowicon", true},
    {"session", true},
    {"qmljsdebugger", true},
    {"style", true},
    {"stylesheet", true},
    {"display", true},
    {"geometry", true},
    {"title", true},
    {"icon", true},
    {"name", true},
    {"visual", true},
    {"reverse", false},
    {"widgetcount", false},
    {"sync", false},
    {"nograb", false},
    {"dograb", false},
    {"cmap", false},
};

enum class Request { Run, Help, Version, WrongUsage };

// Reads the command line before anything needs a display. Qt's options pass
// (with one dash or two, as Qt takes them), and so does everything after
// --webEngineArgs; anything else is wrong usage, reported on standard error.
Request readCommandLine(int argc, char** argv, bool& instanceNamed) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "-h" || argument == "--help")
            return Request::Help;
        if (argument == "-v" || argument == "--version")
            return Request::Version;
        if (argument == "--webEngineArgs")
            break;
        std::string_view name = argument;
        if (name.size() > 1 && name[0] == '-')
            name.remove_prefix(name.size() > 2 && name[1] == '-' ? 2 : 1);
        else
            name = {};
        const std::size_t equals = name.find('=');
        const std::string_view withValue = name.substr(0, equals);
        const QtOption* option = nullptr;
        for (const QtOption& known : kQtOptions) {
            if (known.name == (equals == std::string_view::npos ? name : withValue))
                option = &known;
        }
        // Only these three take their value after "=".
        if (option && equals != std::string_view::npos && withValue != "style" && withValue != "stylesheet" &&
            withValue != "qmljsdebugger")
            option = nullptr;
        if (option == nullptr) {
            std::fprintf(stderr, "velmora-player: %s '%s'\n%sTry 'velmora-player --help' for more.\n",
                         name.empty() ? "unexpected argument" : "unknown option", argv[i], kUsage);
            return Request::WrongUsage;
        }
        if (option->takesValue && equals == std::string_view::npos) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "velmora-player: option '%s' needs a value\n%s", argv[i], kUsage);
                return Request::WrongUsage;
            }
            ++i;
        }
        if (option->name == "name")
            instanceNamed = true;
    }
    return Request::Run;
}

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
    bool instanceNamed = false;
    switch (readCommandLine(argc, argv, instanceNamed)) {
    case Request::Help:
        std::fputs(kUsage, stdout);
        std::fputs(kHelp, stdout);
        return 0;
    case Request::Version:
        std::printf("Velmora Player %s\n", velmora::kProgramVersion);
        return 0;
    case Request::WrongUsage:
        return 2;
    case Request::Run:
        break;
    }
    // The window's instance name, beside its class (the application name):
    // the program's name, not the executable's file name.
    std::vector<char*> arguments(argv, argv + argc);
    std::string nameOption = "-name", nameValue = kProgramName;
    if (!instanceNamed && qEnvironmentVariableIsEmpty("RESOURCE_NAME"))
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
