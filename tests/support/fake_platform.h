#pragma once

// Fakes of the platform services for tests. Files are real (tests work in
// temporary folders); the rest is recorded or scripted.

#include "platform/desktop_background.h"
#include "platform/platform.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velmora::testing {

class FakeFolders : public Folders {
public:
    std::string exe = "/tmp/velmora-test/";
    std::string exeFile = "/tmp/velmora-test/Velmora Player Ultra Light By TORMIVEN";
    std::string programFiles = "/usr";
    std::string temp = "/tmp/";
    std::string appData = "/tmp/velmora-test/config/";
    std::string exeFolder() const override { return exe; }
    std::string exePath() const override { return exeFile; }
    std::string programFilesFolder() const override { return programFiles; }
    std::string tempFolder() const override { return temp; }
    std::string appDataFolder() const override { return appData; }
};

// What the fakes of one platform were asked to do, in one sequence across the
// services: "end <image>", "launch <program>", "start instance", "sleep <ms>",
// "read time".
struct EventLog {
    std::vector<std::string> entries;
    // Called with each entry as it is added, to look at the program at that moment.
    std::function<void(const std::string&)> onEntry;
    void add(const std::string& entry);
};

class FakeProcesses : public Processes {
public:
    std::vector<ProcessEntry> running;
    std::vector<std::uint32_t> terminated; // in order of the requests
    std::vector<std::uint32_t> refuse;     // pids whose termination fails
    bool removeOnTerminate = true;
    EventLog* log = nullptr;
    std::vector<ProcessEntry> list() const override { return running; }
    bool terminate(std::uint32_t pid) override;
    bool isRunning(const std::string& image) const;
    int count(const std::string& image) const;
};

struct Launch {
    std::string program;
    std::string parameters;
    std::string workingFolder;
};

class FakeLauncher : public Launcher {
public:
    std::vector<Launch> launches;
    std::vector<std::string> opened;
    std::vector<std::string> instances;
    std::vector<std::string> onPath = {"vlc", "wget"};
    // When set, launches add a process of the program's file name to it.
    FakeProcesses* processes = nullptr;
    // The process id each launch returns, counting up.
    std::uint32_t nextPid = 1000;
    EventLog* log = nullptr;
    // Noted whether or not it starts; a program by name starts only when it is on `onPath`.
    int launch(const std::string& program, const std::string& parameters,
               const std::string& workingFolder) override;
    void shellOpen(const std::string& target) override { opened.push_back(target); }
    void startInstance(const std::string& exePath) override;
    std::string findProgram(const std::string& program) const override;
    // How a launched program ended, as the test sets it; nothing (it runs) otherwise.
    std::map<int, ProgramExit> exits;
    std::optional<ProgramExit> programExit(int pid) const override;
};

class FakePlayerLibrary : public PlayerLibrary {
public:
    std::string value = "3.0.18";
    std::string version() const override { return value; }
};

class FakeClock : public Clock {
public:
    LocalTime time{2010, 4, 21, 21, 5, 9};
    double days = 40000.0;
    std::vector<int> sleeps;
    bool advanceOnSleep = true;
    EventLog* log = nullptr;
    LocalTime localTime() const override;
    double nowDays() const override { return days; }
    // 2010-04-21 18:25 UTC; sleeps move it on as they do `days`.
    std::int64_t utcMs = 1271874300000;
    std::int64_t utcMilliseconds() const override { return utcMs; }
    void sleepMs(int ms) override;
};

// Records each request; answers it with `answer` at once when that is set,
// otherwise when the test calls finish().
// Records what the program publishes; a test gives commands as the desktop
// would, through command().
class FakeMediaControls : public MediaControls {
public:
    bool available = true;
    std::vector<State> published;
    int stops = 0;
    bool start(Handler handler, std::string& why) override;
    void publish(const State& state) override;
    void stop() override;
    // The desktop's command, as the program receives it.
    void command(Command c) const;
    bool started() const { return static_cast<bool>(m_handler); }

private:
    Handler m_handler;
};

class FakeDesktopBackground : public DesktopBackground {
public:
    std::vector<std::uint32_t> started;      // process ids, in order
    std::vector<std::uint32_t> focusReturns; // process ids of returnFocus, in order
    int cancels = 0;
    std::optional<Outcome> answer;
    void start(std::uint32_t pid, Report report) override;
    void returnFocus(std::uint32_t pid, Report report) override;
    void cancel() override;
    // Answers the request still running; false when there is none.
    bool finish(Outcome outcome);

private:
    Report m_pending;
};

class FakeSound : public Sound {
public:
    int played = 0;
    std::size_t lastSize = 0;
    void playWave(std::string_view image) override {
        ++played;
        lastSize = image.size();
    }
};

// A whole platform of fakes, with real files.
struct FakePlatform {
    EventLog events; // of processes, launcher and clock
    FakeFolders folders;
    FakeProcesses processes;
    FakeLauncher launcher;
    FakePlayerLibrary playerLibrary;
    FakeClock clock;
    FakeSound sound;
    FakeDesktopBackground desktopBackground;
    FakeMediaControls mediaControls;
    Platform platform;
    FakePlatform();
    FakePlatform(const FakePlatform&) = delete; // the fakes point at its log
    FakePlatform& operator=(const FakePlatform&) = delete;
};

} // namespace velmora::testing
