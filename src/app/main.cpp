// Program entry: creates the windows, the main window first, wires them
// together and runs the event loop, which shows the main window.
#include "app/program_windows.h"
#include "receiver/channel_view.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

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
    velmora::prepareBrowserEngine();
    QApplication app(argc, argv);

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
