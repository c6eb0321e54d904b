/*
 * Implements the test fakes so that a test can read back, in order, what the program asked of the
 * platform. FakeLauncher, FakeProcesses and FakeClock append to one shared EventLog, and a launch
 * also adds a running process that terminate() later removes. FakeDesktopBackground holds one
 * pending report, completed by a scripted answer or by finish(). FakeMediaControls records
 * publications only while started, and FakePlatform owns all the fakes and wires their logs.
 */
#include "fake_platform.h"

#include <algorithm>

namespace velmora::testing {

namespace {
// Splits on '/' only, so a path with backslashes stays whole as the image name.
std::string fileNamePart(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
} // namespace

void EventLog::add(const std::string& entry) {
    entries.push_back(entry);
    if (onEntry)
        onEntry(entry);
}

// The request is recorded and logged before the refusal and lookup checks, so refused and unknown
// pids still appear; the log names the image when it is known, else the pid number.
bool FakeProcesses::terminate(std::uint32_t pid) {
    terminated.push_back(pid);
    if (log) {
        auto it =
            std::find_if(running.begin(), running.end(), [&](const ProcessEntry& e) { return e.pid == pid; });
        log->add("end " + (it == running.end() ? std::to_string(pid) : it->image));
    }
    if (std::find(refuse.begin(), refuse.end(), pid) != refuse.end())
        return false;
    auto it =
        std::find_if(running.begin(), running.end(), [&](const ProcessEntry& e) { return e.pid == pid; });
    if (it == running.end())
        return false;
    // With removeOnTerminate false the call succeeds but the process stays listed, like one that
    // ignores the request.
    if (removeOnTerminate)
        running.erase(it);
    return true;
}

bool FakeProcesses::isRunning(const std::string& image) const {
    return count(image) > 0;
}

int FakeProcesses::count(const std::string& image) const {
    return static_cast<int>(std::count_if(running.begin(), running.end(),
                                          [&](const ProcessEntry& e) { return e.image == image; }));
}

int FakeLauncher::launch(const std::string& program, const std::string& parameters,
                         const std::string& workingFolder) {
    launches.push_back({program, parameters, workingFolder});
    if (log)
        log->add("launch " + program);
    // A bare name starts only when it is on onPath and returns 0 otherwise; anything containing
    // '/' always starts. Pids count up from nextPid, e.g. 1000 and then 1001.
    if (program.find('/') == std::string::npos && findProgram(program).empty())
        return 0;
    const std::uint32_t pid = nextPid++;
    if (processes)
        processes->running.push_back({pid, fileNamePart(program)});
    return static_cast<int>(pid);
}

void FakeLauncher::startInstance(const std::string& exePath) {
    instances.push_back(exePath);
    if (log)
        log->add("start instance");
}

std::optional<ProgramExit> FakeLauncher::programExit(int pid) const {
    const auto found = exits.find(pid);
    if (found == exits.end())
        return std::nullopt;
    return found->second;
}

std::string FakeLauncher::findProgram(const std::string& program) const {
    if (std::find(onPath.begin(), onPath.end(), program) != onPath.end())
        return "/usr/bin/" + program;
    return {};
}

void FakeDesktopBackground::start(std::uint32_t pid, Report report) {
    started.push_back(pid);
    // A new request replaces any pending one, so only the latest can be finished.
    m_pending = nullptr;
    if (answer)
        report(*answer);
    else
        m_pending = std::move(report);
}

void FakeDesktopBackground::returnFocus(std::uint32_t pid, Report report) {
    focusReturns.push_back(pid);
    m_pending = nullptr;
    if (answer)
        report(*answer);
    else
        m_pending = std::move(report);
}

void FakeDesktopBackground::cancel() {
    ++cancels;
    m_pending = nullptr;
}

bool FakeDesktopBackground::finish(Outcome outcome) {
    if (!m_pending)
        return false;
    // Cleared before the call, so a report that issues a new request leaves that new one pending.
    const Report report = std::move(m_pending);
    m_pending = nullptr;
    report(outcome);
    return true;
}

LocalTime FakeClock::localTime() const {
    if (log)
        log->add("read time");
    return time;
}

void FakeClock::sleepMs(int ms) {
    sleeps.push_back(ms);
    if (log)
        log->add("sleep " + std::to_string(ms));
    if (advanceOnSleep) {
        // One day is 86400000 ms, so sleeping 43200000 ms adds 0.5 to days and 43200000 to utcMs.
        days += ms / 86400000.0;
        utcMs += ms;
    }
}

bool FakeMediaControls::start(Handler handler, std::string& why) {
    if (!available) {
        why = "no session bus";
        return false;
    }
    m_handler = std::move(handler);
    return true;
}

void FakeMediaControls::publish(const State& state) {
    // Nothing is recorded before start() or after stop(), and a state equal to the last one
    // recorded is dropped.
    if (m_handler && (published.empty() || !(published.back() == state)))
        published.push_back(state);
}

void FakeMediaControls::stop() {
    ++stops;
    m_handler = {};
}

void FakeMediaControls::command(Command c) const {
    if (m_handler)
        m_handler(c);
}

// The fakes are declared before platform, so they exist when it is built from them; files come
// from the real system platform.
FakePlatform::FakePlatform()
    : platform{folders, systemPlatform().files, processes,    launcher, playerLibrary, clock,
               sound,   desktopBackground,      mediaControls} {
    processes.log = &events;
    launcher.log = &events;
    clock.log = &events;
}

} // namespace velmora::testing
