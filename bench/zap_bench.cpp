// Times a channel change inside the program, in one of two ways:
//
//   zap_bench [ZAPS]      (default 50)
//     A zap on the receiver's page: from the moment the channel view hands a
//     completed document to the main window (its handler is called) to the
//     moment the player's launch has returned (the player runs under its own
//     name). The channels are picked in the receiver's own channel page in
//     the channel view. Prints {"zaps":N,"zap_median_ms":x,"zap_p90_ms":y,
//     "zap_max_ms":z,...}.
//
//   zap_bench ZAPS list [PMT_DELAY_MS]      (default 300)
//     A zap from the channel list: from Enter on a channel's row to the
//     player's launch, the receiver (simulator) showing no PIDs for the
//     stream for PMT_DELAY_MS after each zap, as a receiver does while it
//     reads the new channel's PMT. Also times the part after the stream's
//     real PIDs were there (from the simulator's own clock of the zap).
//     Prints {"zaps":N,"list_zap_median_ms":x,"list_zap_p90_ms":y,
//     "after_pids_median_ms":..,"after_pids_p90_ms":..,...}.
//
//   zap_bench ZAPS picture FIRST_PICTURE
//     With the real player on PATH: ZAPS zaps on the receiver's page, then
//     ZAPS from the channel list, each from the zap (the channel picked, or
//     Enter) to the player's first picture in its window, which the program
//     FIRST_PICTURE (bench/first_picture) sees. Prints
//     {"runs":ZAPS,"page_ms":[..],"list_ms":[..]}.
//
// Zaps are real, against the receiver simulator on loopback, with the windows
// on the system's platform services and the stand-in player and recorder
// first on PATH. Everything the program writes goes to a scratch exe folder.
// Exits with 1 when a zap did not complete or a message box was shown.

#include "app/program_windows.h"
#include "find_child.h"
#include "platform/ini.h"
#include "receiver/channel_list_panel.h"
#include "receiver/channel_view.h"
#include "simulator.h"
#include "standin_log.h"
#include "ui/dialogs.h"
#include "ui/effect_label.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QWebEnginePage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace velmora;
using velmora::testing::child;
using Clock = std::chrono::steady_clock;

// The system's folders, with the exe folder and everything below it moved
// into a scratch folder.
class ScratchFolders : public Folders {
public:
    explicit ScratchFolders(std::string exe)
        : m_exe(std::move(exe)) {}
    std::string exeFolder() const override { return m_exe; }
    std::string exePath() const override { return m_exe + "Velmora Player Ultra Light By TORMIVEN"; }
    std::string programFilesFolder() const override { return {}; }
    std::string tempFolder() const override { return m_exe + "tmp/"; }
    std::string appDataFolder() const override { return m_exe + "config/"; }

private:
    std::string m_exe;
};

// The system's launcher, noting when each player launch has returned.
class TimedLauncher : public Launcher {
public:
    explicit TimedLauncher(Launcher& system)
        : m_system(system) {}
    int launch(const std::string& program, const std::string& parameters,
               const std::string& workingFolder) override {
        const auto start = Clock::now();
        const int pid = m_system.launch(program, parameters, workingFolder);
        if (program == "vlc") {
            playerStarts.push_back(Clock::now());
            playerPids.push_back(pid);
            launchMs.push_back(
                std::chrono::duration<double, std::milli>(playerStarts.back() - start).count());
        }
        return pid;
    }
    void shellOpen(const std::string& target) override { m_system.shellOpen(target); }
    void startInstance(const std::string& exePath) override { m_system.startInstance(exePath); }
    std::string findProgram(const std::string& program) const override {
        return m_system.findProgram(program);
    }
    std::optional<ProgramExit> programExit(int pid) const override { return m_system.programExit(pid); }

    std::vector<Clock::time_point> playerStarts;
    std::vector<int> playerPids;
    std::vector<double> launchMs; // how long each player launch took

private:
    Launcher& m_system;
};

// The system's process list, noting how long the listings take.
class TimedProcesses : public Processes {
public:
    explicit TimedProcesses(Processes& system)
        : m_system(system) {}
    std::vector<ProcessEntry> list() const override {
        const auto start = Clock::now();
        auto entries = m_system.list();
        listingMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        return entries;
    }
    bool terminate(std::uint32_t pid) override { return m_system.terminate(pid); }

    mutable double listingMs = 0; // since the last reset

private:
    Processes& m_system;
};

bool waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

QString runScript(QWebEnginePage& page, const QString& script) {
    QString result;
    bool done = false;
    page.runJavaScript(script, [&](const QVariant& value) {
        result = value.toString();
        done = true;
    });
    waitFor([&] { return done; }, 10000);
    return result;
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5)];
}

double msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Enter on a row of the channel list, as the keyboard gives it.
void pressEnter(QWidget& widget) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
    QApplication::sendEvent(&widget, &release);
}

// Waits until a zap to the channel `label` has completed: `started` holds and
// the main window's label names the channel.
bool waitForChannel(MainWindow& window, const QString& label, const std::function<bool()>& started) {
    return waitFor(
        [&] {
            return started() &&
                   ui::fromBytes(child<ui::EffectLabel>(window, "channelLabel")->bytes()) == label;
        },
        30000);
}

// The channel list's table once its bouquet has loaded; nothing, said on
// standard error, when it did not.
QTreeWidget* loadedChannelTable(ChannelListPanel& panel) {
    auto* table = child<QTreeWidget>(panel, "channelTable");
    if (!waitFor([&] { return panel.loaded() && table->topLevelItemCount() > 1; }, 30000)) {
        std::fprintf(stderr, "zap_bench: the channel list did not load\n");
        return nullptr;
    }
    return table;
}

// The row of zap number `zap`, each row in turn, never the one that plays:
// each zap changes the channel. Made current and focused, as the user has it
// before Enter.
QTreeWidgetItem* pickRow(QTreeWidget& table, int zap) {
    const int rows = table.topLevelItemCount();
    QTreeWidgetItem* item = table.topLevelItem(zap % rows);
    if (item == table.currentItem())
        item = table.topLevelItem((zap + 1) % rows);
    table.setCurrentItem(item);
    table.setFocus();
    return item;
}

// Ends a run of zaps: the window closed, the simulator stopped; false, said
// on standard error, when the program showed a message box on the way.
bool endRun(MainWindow& window, sim::Simulator& simulator) {
    window.close();
    simulator.stop();
    if (ui::Dialogs::shown().empty())
        return true;
    std::fprintf(stderr, "zap_bench: a message box was shown: %s\n",
                 qPrintable(ui::Dialogs::shown().front().text));
    return false;
}

// Zaps from the channel list: Enter on each row in turn of the bouquet shown.
int listZaps(int zaps, ChannelListPanel& panel, MainWindow& window, TimedLauncher& launcher,
             sim::Simulator& simulator, Platform& system, int pmtDelayMs) {
    QTreeWidget* table = loadedChannelTable(panel);
    if (!table)
        return 1;
    std::vector<double> ms;
    std::vector<double> afterPids;
    for (int zap = 1; zap <= zaps; ++zap) {
        const QString label = QStringLiteral("  ") + pickRow(*table, zap)->text(0);
        const std::size_t starts = launcher.playerStarts.size();
        const auto enter = Clock::now();
        pressEnter(*table);
        if (!waitForChannel(window, label, [&] { return launcher.playerStarts.size() > starts; })) {
            std::fprintf(stderr, "zap_bench: list zap %d to %s did not complete\n", zap, qPrintable(label));
            return 1;
        }
        const auto started = launcher.playerStarts[starts];
        ms.push_back(msBetween(enter, started));
        afterPids.push_back(msBetween(simulator.realPidsSince(), started));
        // The program at rest between zaps, as a user's keys come.
        waitFor([] { return false; }, 200);
    }
    if (!endRun(window, simulator))
        return 1;
    std::printf("{\"zaps\":%zu,\"list_zap_median_ms\":%.2f,\"list_zap_p90_ms\":%.2f,\"list_zap_max_ms\":%.2f,"
                "\"pmt_delay_ms\":%d,\"after_pids_median_ms\":%.2f,\"after_pids_p90_ms\":%.2f,"
                "\"after_pids_max_ms\":%.2f,\"processes\":%zu}\n",
                ms.size(), percentile(ms, 0.5), percentile(ms, 0.9), *std::max_element(ms.begin(), ms.end()),
                pmtDelayMs, percentile(afterPids, 0.5), percentile(afterPids, 0.9),
                *std::max_element(afterPids.begin(), afterPids.end()), system.processes.list().size());
    return 0;
}

// The first picture of the player `pid` on the steady clock, from
// bench/first_picture; nothing when none came.
std::optional<Clock::time_point> firstPicture(const QString& tool, int pid) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(tool, {QStringLiteral("--pid"), QString::number(pid), QStringLiteral("20000")});
    if (!waitFor([&] { return process.state() == QProcess::NotRunning; }, 30000))
        return std::nullopt;
    const QByteArray out = process.readAllStandardOutput();
    const int at = out.indexOf("\"first_picture_ns\":");
    if (process.exitCode() != 0 || at < 0)
        return std::nullopt;
    const long long ns = out.mid(at + 19).split(',').front().toLongLong();
    return Clock::time_point(std::chrono::nanoseconds(ns));
}

// Zaps with the real player: from the zap (the channel picked in the
// receiver's page, or Enter in the channel list) to its first picture.
int pictureZaps(int zaps, const QString& tool, ChannelListPanel& panel, MainWindow& window,
                QWebEnginePage& page, int channels, TimedLauncher& launcher) {
    QTreeWidget* table = loadedChannelTable(panel);
    if (!table)
        return 1;
    std::vector<double> pageMs;
    std::vector<double> listMs;
    for (int zap = 1; zap <= 2 * zaps; ++zap) {
        const bool fromList = zap > zaps;
        const std::size_t starts = launcher.playerStarts.size();
        QString label;
        auto start = Clock::now();
        if (fromList) {
            label = QStringLiteral("  ") + pickRow(*table, zap)->text(0);
            start = Clock::now();
            pressEnter(*table);
        } else {
            start = Clock::now();
            label = QStringLiteral("  ") +
                    runScript(page, QStringLiteral("selector().channel.selectedIndex = %1; channelChange(); "
                                                   "channels[curBouquet][%1]")
                                        .arg(zap % channels));
        }
        if (!waitForChannel(window, label, [&] { return launcher.playerStarts.size() > starts; })) {
            std::fprintf(stderr, "zap_bench: zap %d to %s did not complete\n", zap, qPrintable(label));
            return 1;
        }
        // The page's zap may complete more than one document, each a channel
        // change that starts the player again: the picture is the last one's.
        std::optional<Clock::time_point> picture;
        for (int pid = 0; !picture && pid != launcher.playerPids.back();) {
            pid = launcher.playerPids.back();
            picture = firstPicture(tool, pid);
            QCoreApplication::processEvents();
        }
        if (!picture) {
            std::fprintf(stderr, "zap_bench: the player of zap %d showed no picture\n", zap);
            return 1;
        }
        (fromList ? listMs : pageMs).push_back(msBetween(start, *picture));
        // The picture plays a while, as when the user looks at it.
        waitFor([] { return false; }, 1000);
    }
    window.close();
    std::printf("{\"runs\":%d,\"page_ms\":[", zaps);
    for (std::size_t i = 0; i < pageMs.size(); ++i)
        std::printf("%s%.1f", i ? "," : "", pageMs[i]);
    std::printf("],\"list_ms\":[");
    for (std::size_t i = 0; i < listMs.size(); ++i)
        std::printf("%s%.1f", i ? "," : "", listMs[i]);
    std::printf("]}\n");
    return 0;
}

struct Mode {
    bool list = false;
    int pmtDelayMs = 300;
    QString pictureTool; // not empty: zaps to the first picture with it
};

int run(int zaps, Mode mode) {
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 2;
    const std::string exe = scratch.path().toStdString() + "/";
    QDir().mkpath(QString::fromStdString(exe + "tmp"));
    QDir().mkpath(QString::fromStdString(exe + "config/vlc"));
    // The stand-in player and recorder first on PATH, but for the picture,
    // which needs the real player.
    std::optional<testing::StandinSession> standins;
    if (mode.pictureTool.isEmpty())
        standins.emplace(exe + "standins.log");

    sim::Options options;
    if (mode.list)
        options.behaviour.pmtDelayMs = mode.pmtDelayMs;
    sim::Simulator simulator{options};
    simulator.start();
    const std::string ini = exe + "config.ini";
    writeProfileString(ini, "Settings", "IP", "127.0.0.1:" + std::to_string(simulator.receiverPort()));
    writeProfileString(ini, "Settings", "Pass", "dreambox");
    writeProfileString(ini, "Settings", "VidMode", "Normal");
    writeProfileString(ini, "Settings", "Rec Mode", "1");
    writeProfileString(ini, "Settings", "Connect Mode", "0");
    writeProfileString(ini, "Settings", "Update Server",
                       "http://127.0.0.1:" + std::to_string(simulator.updatePort()));
    writeProfileString(ini, "Settings", "Update Key", simulator.updateKey());
    if (mode.list || !mode.pictureTool.isEmpty())
        writeProfileString(ini, "Settings", "Channel List", "1");

    Platform& system = systemPlatform();
    ScratchFolders folders(exe);
    TimedLauncher launcher(system.launcher);
    TimedProcesses processes(system.processes);
    Platform platform{folders,
                      system.files,
                      processes,
                      launcher,
                      system.playerLibrary,
                      system.clock,
                      system.sound,
                      system.desktopBackground,
                      system.mediaControls};

    // The windows as the program entry creates and wires them.
    auto windows = std::make_unique<ProgramWindows>(platform);

    // The window's own wiring of the channel view, with the time of each call.
    std::vector<Clock::time_point> handlerCalls;
    std::vector<std::size_t> startsBeforeCall;
    int handled = 0;
    MainWindow& window = windows->mainWindow;
    QObject::disconnect(child<ChannelView>(window, "channelView"), &ChannelView::documentComplete, &window,
                        nullptr);
    QObject::connect(child<ChannelView>(window, "channelView"), &ChannelView::documentComplete, &window,
                     [&](const QString& address) {
                         startsBeforeCall.push_back(launcher.playerStarts.size());
                         handlerCalls.push_back(Clock::now());
                         ui::guarded([&] { window.onDocumentComplete(address); });
                         ++handled;
                     });

    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    if (!waitFor([&] { return !child<QWebEngineView>(window, "idleView")->url().isEmpty(); }, 30000)) {
        std::fprintf(stderr, "zap_bench: the window did not start\n");
        return 1;
    }

    window.connectToReceiver();
    QWebEnginePage& page = *child<ChannelView>(window, "channelView")->page();
    const QString ready = QStringLiteral("(typeof selector === 'function' && selector() && "
                                         "selector().channel.options.length > 1) ? 'yes' : 'no'");
    // The page and its player command frame.
    if (!waitFor([&] { return handled >= 2 && runScript(page, ready) == QLatin1String("yes"); }, 60000)) {
        std::fprintf(stderr, "zap_bench: the channel page did not load\n");
        return 1;
    }
    const int channels = runScript(page, QStringLiteral("String(selector().channel.options.length)")).toInt();
    if (!mode.pictureTool.isEmpty())
        return pictureZaps(zaps, mode.pictureTool, windows->channelListPanel, window, page, channels,
                           launcher);
    if (mode.list)
        return listZaps(zaps, windows->channelListPanel, window, launcher, simulator, system,
                        mode.pmtDelayMs);

    std::vector<double> ms;
    std::vector<double> listingMs;
    std::vector<double> launchMs;
    for (int zap = 1; zap <= zaps; ++zap) {
        const int before = handled;
        processes.listingMs = 0;
        const int channel = zap % channels;
        const QString name = runScript(
            page,
            QStringLiteral("selector().channel.selectedIndex = %1; channelChange(); channels[curBouquet][%1]")
                .arg(channel));
        const QString label = QStringLiteral("  ") + name;
        if (!waitForChannel(window, label, [&] { return handled > before; })) {
            std::fprintf(stderr, "zap_bench: zap %d to %s did not complete\n", zap, qPrintable(name));
            return 1;
        }
        // The call of this zap's document and the player start it made.
        const std::size_t call = static_cast<std::size_t>(before);
        const std::size_t start = startsBeforeCall[call];
        if (start >= launcher.playerStarts.size()) {
            std::fprintf(stderr, "zap_bench: zap %d started no player\n", zap);
            return 1;
        }
        ms.push_back(
            std::chrono::duration<double, std::milli>(launcher.playerStarts[start] - handlerCalls[call])
                .count());
        launchMs.push_back(launcher.launchMs[start]);
        listingMs.push_back(processes.listingMs);
    }
    if (!endRun(window, simulator))
        return 1;
    // Besides the zap itself: its two parts that ask the system (the process
    // listings of the reaper, the player's launch up to its exec), as medians.
    std::printf("{\"zaps\":%zu,\"zap_median_ms\":%.2f,\"zap_p90_ms\":%.2f,\"zap_max_ms\":%.2f,"
                "\"reaper_listing_median_ms\":%.2f,\"launch_median_ms\":%.2f,\"processes\":%zu}\n",
                ms.size(), percentile(ms, 0.5), percentile(ms, 0.9), *std::max_element(ms.begin(), ms.end()),
                percentile(listingMs, 0.5), percentile(launchMs, 0.5), system.processes.list().size());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const int zaps = argc > 1 ? std::atoi(argv[1]) : 50;
    Mode mode;
    const std::string kind = argc > 2 ? argv[2] : "";
    mode.list = kind == "list";
    if (mode.list && argc > 3)
        mode.pmtDelayMs = std::atoi(argv[3]);
    if (kind == "picture" && argc > 3)
        mode.pictureTool = QString::fromLocal8Bit(argv[3]);
    if (zaps < 1 || (argc > 2 && !mode.list && mode.pictureTool.isEmpty()) || mode.pmtDelayMs < 0) {
        std::fprintf(stderr, "usage: zap_bench [ZAPS] | zap_bench ZAPS list [PMT_DELAY_MS] | "
                             "zap_bench ZAPS picture FIRST_PICTURE\n");
        return 2;
    }
    velmora::prepareBrowserEngine();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The page's own script messages are no figures.
    qputenv("QT_LOGGING_RULES", "js=false");
    QApplication app(argc, argv);
    velmora::ui::Dialogs::setTestMode(true);
    return run(zaps, mode);
}
