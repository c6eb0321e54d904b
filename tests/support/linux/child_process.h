#pragma once

// A program a test starts and watches from outside (POSIX): its standard
// output and error go to files, it runs in a process group of its own, and it
// is killed and collected at the end unless it has ended.

#include "wait.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace velmora::testing {

class ChildProcess {
public:
    // Each variable is set to its value, or removed where it has none.
    using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;

    ChildProcess(std::vector<std::string> argv, const std::string& out, const std::string& err,
                 const Environment& env = {}) {
        m_pid = ::fork();
        if (m_pid == 0) {
            ::setpgid(0, 0);
            for (const auto& [name, value] : env) {
                if (value)
                    ::setenv(name.c_str(), value->c_str(), 1);
                else
                    ::unsetenv(name.c_str());
            }
            std::freopen(out.c_str(), "w", stdout);
            std::freopen(err.c_str(), "w", stderr);
            std::vector<char*> args;
            for (auto& a : argv)
                args.push_back(a.data());
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
    }
    ~ChildProcess() {
        if (m_pid > 0 && !m_collected) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return m_pid; }

    // The exit status (128 + the signal for a killed one) once the program
    // has ended within the time, -1 otherwise.
    int waitExit(std::chrono::milliseconds timeout) {
        const bool ended = pollUntil(
            [&] {
                if (!m_collected && ::waitpid(m_pid, &m_status, WNOHANG) == m_pid)
                    m_collected = true;
                return m_collected;
            },
            timeout, std::chrono::milliseconds(20));
        if (!ended)
            return -1;
        return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : 128 + WTERMSIG(m_status);
    }

private:
    pid_t m_pid = -1;
    int m_status = 0;
    bool m_collected = false;
};

// A virtual display of the test's own unless the tests run on one (DISPLAY
// set): Xvfb on the first free display number from `first` on, its output in
// `folder`. `display` names the display either way; the display is ready once
// its socket is there (at most 10 s are waited for it).
inline std::unique_ptr<ChildProcess> virtualDisplayUnlessSet(std::string& display, int first,
                                                             const std::string& folder) {
    const char* set = std::getenv("DISPLAY");
    display = set != nullptr ? set : "";
    if (!display.empty())
        return nullptr;
    namespace fs = std::filesystem;
    for (int n = first; n < first + 100 && display.empty(); ++n)
        if (!fs::exists("/tmp/.X" + std::to_string(n) + "-lock") &&
            !fs::exists("/tmp/.X11-unix/X" + std::to_string(n)))
            display = ":" + std::to_string(n);
    auto xvfb =
        std::make_unique<ChildProcess>(std::vector<std::string>{"/usr/bin/Xvfb", display, "-screen", "0",
                                                                "1280x1024x24", "-nolisten", "tcp"},
                                       folder + "xvfb.out", folder + "xvfb.err");
    const std::string socket = "/tmp/.X11-unix/X" + display.substr(1);
    pollUntil([&] { return fs::exists(socket); }, std::chrono::seconds(10), std::chrono::milliseconds(50));
    return xvfb;
}

} // namespace velmora::testing
