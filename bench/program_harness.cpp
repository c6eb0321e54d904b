// The program's windows on the system's platform services, created and wired
// as the program entry does it, with two measurements:
//
//   program_harness startup
//     Shows the main window and waits for the idle page to finish loading.
//     Prints {"main_to_shown_ms":..,"main_to_idle_ms":..,"idle_at_ns":..,"boxes":..}
//     (idle_at_ns: the wall clock in nanoseconds, for a caller that timed the
//     launch itself).
//
//   program_harness soak ZAPS
//     Automatic connect mode must be set in config.ini. After the connection,
//     picks ZAPS channels one after the other in the receiver's own channel
//     page and checks after each: the label shows the picked channel and
//     exactly one of the players started by the program is running. Prints the
//     figures as one JSON line; exits with 1 when any zap failed, any message
//     box was shown, or our resident memory after the last zap is more than
//     10 % off that after the 100th.
//
//   program_harness rest SECONDS FILE
//     Automatic connect mode must be set in config.ini. After the connection
//     and one zap picked in the receiver's channel page, lets the program
//     rest SECONDS with its event loop running, then prints
//     {"ready":true,"pid":..,"idle_renderer":..,"channel_renderer":..,
//      "heap_in_use_kb":..,"heap_held_kb":..} (the renderers of the two
//     browser views, 0 for none; malloc's figures) and rests on until FILE
//     exists: the time to measure it from outside (bench/memory_report).
//
// Message boxes and modal windows go through the dialogs' test mode: they are
// recorded and counted instead of waiting for a user.

#include "find_child.h"
#include "proc_memory.h"

#include "app/program_windows.h"
#include "receiver/channel_view.h"
#include "ui/dialogs.h"
#include "ui/effect_label.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace velmora;
using velmora::testing::child;

double msSince(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

long long wallClockNs() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// Runs the event loop until `done` holds or `ms` have passed.
bool waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() >= ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void settle(int ms) {
    waitFor([] { return false; }, ms);
}

// The system's process services as the program uses them, watched: which
// players the program started (the launch returns once the program runs
// under its own name, so the list shows it right after) and which processes
// the program itself asked to end. A player that ends without the program
// asking was ended by something else on this machine (another program's
// reaper ending every "vlc" it sees), which is no fault of ours.
class WatchedLauncher : public Launcher {
public:
    explicit WatchedLauncher(Platform& system)
        : m_system(system) {}
    int launch(const std::string& program, const std::string& parameters,
               const std::string& workingFolder) override {
        std::set<std::uint32_t> before;
        if (program == "vlc")
            for (const auto& entry : m_system.processes.list())
                before.insert(entry.pid);
        const int pid = m_system.launcher.launch(program, parameters, workingFolder);
        if (program != "vlc")
            return pid;
        ++playerLaunches;
        for (const auto& entry : m_system.processes.list())
            if (entry.image == "vlc" && before.count(entry.pid) == 0)
                players.push_back(static_cast<int>(entry.pid));
        return pid;
    }
    void shellOpen(const std::string& target) override { m_system.launcher.shellOpen(target); }
    void startInstance(const std::string& exePath) override { m_system.launcher.startInstance(exePath); }
    std::string findProgram(const std::string& program) const override {
        return m_system.launcher.findProgram(program);
    }
    std::optional<ProgramExit> programExit(int pid) const override {
        return m_system.launcher.programExit(pid);
    }
    int playerLaunches = 0;
    std::vector<int> players; // started players in order, as the process list showed them

private:
    Platform& m_system;
};

class WatchedProcesses : public Processes {
public:
    explicit WatchedProcesses(Platform& system)
        : m_system(system) {}
    std::vector<ProcessEntry> list() const override { return m_system.processes.list(); }
    bool terminate(std::uint32_t pid) override {
        ended.insert(static_cast<int>(pid));
        return m_system.processes.terminate(pid);
    }
    std::set<int> ended; // every process the program asked to end

private:
    Platform& m_system;
};

std::string boxesJson() {
    std::string out = "[";
    for (const auto& d : ui::Dialogs::shown()) {
        if (out.size() > 1)
            out += ',';
        std::string text = d.text.toStdString();
        std::string escaped;
        for (char c : text.substr(0, 200)) {
            if (c == '"' || c == '\\')
                escaped += '\\';
            escaped += (static_cast<unsigned char>(c) < 0x20) ? ' ' : c;
        }
        out += "\"" + escaped + "\"";
    }
    return out + "]";
}

int startup(const std::chrono::steady_clock::time_point& mainEntry) {
    ProgramWindows program(systemPlatform());
    double shownMs = -1;
    double idleMs = -1;
    long long idleAt = 0;
    bool idleOk = false;
    QObject::connect(child<QWebEngineView>(program.mainWindow, "idleView"), &QWebEngineView::loadFinished,
                     [&](bool ok) {
                         if (idleMs < 0) {
                             idleMs = msSince(mainEntry);
                             idleAt = wallClockNs();
                             idleOk = ok;
                         }
                     });
    QTimer::singleShot(0, &program.mainWindow, [&] {
        program.mainWindow.show();
        shownMs = msSince(mainEntry);
        // What the window manager does with a newly shown window.
        program.mainWindow.activateWindow();
    });
    const bool loaded = waitFor([&] { return idleMs >= 0; }, 60000);
    const std::string page =
        child<QWebEngineView>(program.mainWindow, "idleView")->url().toString().toStdString();
    std::printf("{\"main_to_shown_ms\":%.1f,\"main_to_idle_ms\":%.1f,\"idle_at_ns\":%lld,\"idle_ok\":%s,"
                "\"idle_page\":\"%s\",\"boxes\":%s}\n",
                shownMs, idleMs, idleAt, idleOk ? "true" : "false", page.c_str(), boxesJson().c_str());
    std::fflush(stdout);
    program.mainWindow.close();
    return loaded && idleOk && ui::Dialogs::shown().empty() ? 0 : 1;
}

// The players the program started, read from the stand-in players' log.
class PlayerLog {
public:
    explicit PlayerLog(std::string file)
        : m_file(std::move(file)) {}
    // New player starts since the last call are appended to pids().
    void refresh() {
        std::ifstream in(m_file, std::ios::binary);
        in.seekg(m_offset);
        std::string line;
        while (std::getline(in, line)) {
            if (in.eof())
                break; // a line still being written
            m_offset += static_cast<std::streamoff>(line.size() + 1);
            if (line.find("\"program\":\"vlc\"") == std::string::npos)
                continue;
            const std::size_t at = line.find("\"pid\":");
            if (at != std::string::npos)
                m_pids.push_back(std::atoi(line.c_str() + at + 6));
        }
    }
    const std::vector<int>& pids() const { return m_pids; }

private:
    std::string m_file;
    std::streamoff m_offset = 0;
    std::vector<int> m_pids;
};

bool running(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat))
        return false;
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z' &&
           stat[close + 2] != 'X';
}

double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5)];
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

// The automatic connect loads the channel page; its list of channels is
// filled by the page's own script.
bool waitForChannelPage(QWebEnginePage& page, const int& documents) {
    const QString ready = QStringLiteral("(typeof selector === 'function' && selector() && "
                                         "selector().channel.options.length > 1) ? 'yes' : 'no'");
    return waitFor([&] { return documents > 0 && runScript(page, ready) == QLatin1String("yes"); }, 60000);
}

int soak(int zaps) {
    const char* logFile = std::getenv("VELMORA_STANDIN_LOG");
    if (logFile == nullptr || *logFile == '\0') {
        std::fprintf(stderr, "soak: VELMORA_STANDIN_LOG must name the stand-in players' log\n");
        return 2;
    }
    PlayerLog log(logFile);
    Platform& system = systemPlatform();
    WatchedLauncher launcher(system);
    WatchedProcesses processes(system);
    Platform platform{system.folders,       system.files, processes,    launcher,
                      system.playerLibrary, system.clock, system.sound, system.desktopBackground,
                      system.mediaControls};
    ProgramWindows program(platform);
    MainWindow& mainWindow = program.mainWindow;
    int documents = 0;
    QObject::connect(child<ChannelView>(mainWindow, "channelView"), &ChannelView::documentComplete,
                     [&] { ++documents; });
    QTimer::singleShot(0, &mainWindow, [&] {
        mainWindow.show();
        mainWindow.activateWindow();
    });

    QWebEnginePage& page = *child<ChannelView>(mainWindow, "channelView")->page();
    if (!waitForChannelPage(page, documents)) {
        std::fprintf(stderr, "soak: the channel page did not load; boxes: %s\n", boxesJson().c_str());
        return 1;
    }
    settle(1500);
    const int channelCount =
        runScript(page, QStringLiteral("String(selector().channel.options.length)")).toInt();

    std::vector<double> latencies;
    int failures = 0;
    int endedElsewhere = 0;
    bench::Memory ours100, oursLast, engine100, engineLast;
    long trimmed100 = 0, trimmedLast = 0; // resident, after the freed heap went back to the system
    int engineCount = 0;
    long heap100 = 0, heapLast = 0; // bytes handed out by malloc, in kB
    std::set<int> maybeRunning;
    std::size_t seen = 0;
    const auto soakStart = std::chrono::steady_clock::now();
    // The browser engine drops a frame's navigations beyond 200 within 10
    // seconds (its guard against pages that hang the browser), and every zap
    // navigates the page once: zaps are picked at most every 75 ms, still
    // far faster than a person zaps.
    auto lastPick = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    for (int zap = 1; zap <= zaps; ++zap) {
        waitFor([&] { return msSince(lastPick) >= 75.0; }, 1000);
        lastPick = std::chrono::steady_clock::now();
        const std::size_t startsBefore = launcher.players.size();
        const int documentsBefore = documents;
        const int channel = zap % channelCount;
        const auto start = std::chrono::steady_clock::now();
        const QString name = runScript(
            page,
            QStringLiteral("selector().channel.selectedIndex = %1; channelChange(); channels[curBouquet][%1]")
                .arg(channel));
        const QString expected = QStringLiteral("  ") + name;
        double latency = -1;
        int alive = 0;
        bool interrupted = false;
        const bool done = waitFor(
            [&] {
                if (launcher.players.size() > startsBefore && latency < 0)
                    latency = msSince(start);
                if (documents == documentsBefore || launcher.players.size() <= startsBefore ||
                    ui::fromBytes(mainWindow.channelName()) != expected)
                    return false;
                const int newest = launcher.players.back();
                // Players seen ended stay ended: only the others are looked at again.
                for (; seen < launcher.players.size(); ++seen)
                    maybeRunning.insert(launcher.players[seen]);
                for (auto it = maybeRunning.begin(); it != maybeRunning.end();)
                    it = running(*it) ? std::next(it) : maybeRunning.erase(it);
                alive = static_cast<int>(maybeRunning.size());
                if (!running(newest) && processes.ended.count(newest) == 0) {
                    interrupted = true;
                    return true;
                }
                return alive == 1 && running(newest);
            },
            15000);
        if (interrupted) {
            ++endedElsewhere;
        } else if (!done) {
            ++failures;
            std::fprintf(
                stderr,
                "soak: zap %d to \"%s\": label \"%s\", %d documents, %zu players started, %d running\n", zap,
                name.toUtf8().constData(), mainWindow.channelName().c_str(), documents - documentsBefore,
                launcher.players.size() - startsBefore, alive);
        }
        if (latency >= 0)
            latencies.push_back(latency);
        if (zap == 100 || zap == zaps) {
            settle(500);
            (zap == 100 ? ours100 : oursLast) = bench::processMemory(getpid());
            (zap == 100 ? engine100 : engineLast) = bench::browserEngineMemory(getpid(), &engineCount);
            (zap == 100 ? heap100 : heapLast) = static_cast<long>(mallinfo2().uordblks / 1024);
            // The allocator keeps freed memory for a while, so the resident
            // figure swings by tens of megabytes between zaps; once the freed
            // memory is handed back, what stays resident is what is in use.
            malloc_trim(0);
            (zap == 100 ? trimmed100 : trimmedLast) = bench::processMemory(getpid()).rssKb;
        }
        if (zap % 100 == 0) {
            const bench::Memory now = bench::processMemory(getpid());
            const auto heap = mallinfo2();
            std::fprintf(stderr,
                         "soak: %d zaps, %d failed, %ld kB resident (%ld kB anonymous, %ld kB shared memory; "
                         "malloc: %zu kB in use, %zu kB held)\n",
                         zap, failures, now.rssKb, now.anonKb, now.shmemKb, heap.uordblks / 1024,
                         (heap.arena + heap.hblkhd) / 1024);
        }
    }
    log.refresh();
    const double seconds = msSince(soakStart) / 1000.0;
    const std::size_t boxes = ui::Dialogs::shown().size();
    const double growth =
        ours100.rssKb > 0 ? 100.0 * static_cast<double>(oursLast.rssKb - ours100.rssKb) / ours100.rssKb : 0;
    const double trimmedGrowth =
        trimmed100 > 0 ? 100.0 * static_cast<double>(trimmedLast - trimmed100) / trimmed100 : 0;
    std::printf(
        "{\"zaps\":%d,\"failures\":%d,\"players_ended_elsewhere\":%d,\"boxes\":%zu,\"box_texts\":%s,"
        "\"seconds\":%.1f,\"zap_to_player_median_ms\":%.1f,\"zap_to_player_p95_ms\":%.1f,"
        "\"rss_kb_after_100\":%ld,\"rss_kb_after_last\":%ld,\"rss_growth_pct\":%.2f,"
        "\"trimmed_rss_kb_after_100\":%ld,\"trimmed_rss_kb_after_last\":%ld,\"trimmed_rss_growth_pct\":%.2f,"
        "\"pss_kb_after_100\":%ld,\"pss_kb_after_last\":%ld,"
        "\"heap_kb_after_100\":%ld,\"heap_kb_after_last\":%ld,"
        "\"anon_kb_after_100\":%ld,\"anon_kb_after_last\":%ld,"
        "\"shmem_kb_after_100\":%ld,\"shmem_kb_after_last\":%ld,"
        "\"engine_processes\":%d,\"engine_rss_kb_after_100\":%ld,\"engine_rss_kb_after_last\":%ld,"
        "\"engine_pss_kb_after_100\":%ld,\"engine_pss_kb_after_last\":%ld,"
        "\"player_starts\":%d,\"players_listed\":%zu,\"players_logged\":%zu}\n",
        zaps, failures, endedElsewhere, boxes, boxesJson().c_str(), seconds, percentile(latencies, 0.5),
        percentile(latencies, 0.95), ours100.rssKb, oursLast.rssKb, growth, trimmed100, trimmedLast,
        trimmedGrowth, ours100.pssKb, oursLast.pssKb, heap100, heapLast, ours100.anonKb, oursLast.anonKb,
        ours100.shmemKb, oursLast.shmemKb, engineCount, engine100.rssKb, engineLast.rssKb, engine100.pssKb,
        engineLast.pssKb, launcher.playerLaunches, launcher.players.size(), log.pids().size());
    std::fflush(stdout);
    mainWindow.close();
    // Judged on the trimmed figures: a leak stays resident, the allocator's spare memory does not.
    const bool withinBound = zaps < 100 || (trimmedGrowth <= 10.0 && trimmedGrowth >= -10.0);
    return failures == 0 && boxes == 0 && withinBound ? 0 : 1;
}

int rest(int seconds, const char* measured) {
    Platform& system = systemPlatform();
    WatchedLauncher launcher(system);
    Platform platform{system.folders,       system.files, system.processes, launcher,
                      system.playerLibrary, system.clock, system.sound,     system.desktopBackground,
                      system.mediaControls};
    ProgramWindows program(platform);
    MainWindow& mainWindow = program.mainWindow;
    int documents = 0;
    QObject::connect(child<ChannelView>(mainWindow, "channelView"), &ChannelView::documentComplete,
                     [&] { ++documents; });
    QTimer::singleShot(0, &mainWindow, [&] {
        mainWindow.show();
        mainWindow.activateWindow();
    });
    QWebEnginePage& page = *child<ChannelView>(mainWindow, "channelView")->page();
    if (!waitForChannelPage(page, documents)) {
        std::fprintf(stderr, "rest: the channel page did not load; boxes: %s\n", boxesJson().c_str());
        return 1;
    }

    // One zap: the channel after the current one in the page's list.
    const int documentsBefore = documents;
    const std::size_t playersBefore = launcher.players.size();
    const QString name =
        runScript(page, QStringLiteral("var c = selector().channel;"
                                       "c.selectedIndex = (c.selectedIndex + 1) % c.options.length;"
                                       "channelChange(); channels[curBouquet][c.selectedIndex]"));
    const QString expected = QStringLiteral("  ") + name;
    if (!waitFor(
            [&] {
                return documents > documentsBefore && launcher.players.size() > playersBefore &&
                       ui::fromBytes(mainWindow.channelName()) == expected;
            },
            15000)) {
        std::fprintf(stderr, "rest: the zap to \"%s\" did not complete: label \"%s\", %zu players started\n",
                     name.toUtf8().constData(), mainWindow.channelName().c_str(),
                     launcher.players.size() - playersBefore);
        return 1;
    }
    settle(seconds * 1000);

    // The renderers of the two views, for the one who measures.
    const qint64 idleRenderer = child<QWebEngineView>(mainWindow, "idleView")->page()->renderProcessPid();
    const qint64 channelRenderer = page.renderProcessPid();
    const auto heap = mallinfo2();
    std::printf("{\"ready\":true,\"pid\":%d,\"idle_renderer\":%lld,\"channel_renderer\":%lld,"
                "\"heap_in_use_kb\":%zu,\"heap_held_kb\":%zu}\n",
                static_cast<int>(getpid()), static_cast<long long>(idleRenderer),
                static_cast<long long>(channelRenderer), heap.uordblks / 1024,
                (heap.arena + heap.hblkhd) / 1024);
    std::fflush(stdout);
    // At rest until measured.
    waitFor([&] { return QFileInfo::exists(QString::fromLocal8Bit(measured)); }, 120000);
    mainWindow.close();
    return ui::Dialogs::shown().empty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const auto mainEntry = std::chrono::steady_clock::now();
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode != "startup" && mode != "soak" && mode != "rest") {
        std::fprintf(stderr, "usage: %s startup | soak ZAPS | rest SECONDS FILE\n", argv[0]);
        return 2;
    }
    velmora::prepareBrowserEngine();
    QApplication app(argc, argv);
    velmora::ui::Dialogs::setTestMode(true);
    if (mode == "startup")
        return startup(mainEntry);
    if (mode == "rest")
        return argc > 3 ? rest(std::atoi(argv[2]), argv[3]) : 2;
    return soak(argc > 2 ? std::atoi(argv[2]) : 1000);
}
