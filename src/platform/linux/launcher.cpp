#include "platform/linux/linux_platform.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmora::linuxos {

namespace {

bool isExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string searchPath() {
    if (const char* path = std::getenv("PATH"))
        return path;
    return "/usr/local/bin:/usr/bin:/bin";
}

// In the child between fork and exec only async-signal-safe calls are made.
// `reportFd` stays open (it closes on exec) so the launcher learns when the
// program has really started.
[[noreturn]] void execDetached(const char* path, char* const* argv, const char* workingFolder, int reportFd) {
    if (workingFolder != nullptr && ::chdir(workingFolder) != 0)
        ::_exit(127);
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0)
        ::_exit(127);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    if (reportFd > 3)
        ::close_range(3, static_cast<unsigned>(reportFd) - 1, 0);
    ::close_range(static_cast<unsigned>(reportFd) + 1, ~0U, 0);
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal)
        ::sigaction(signal, &action, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execv(path, argv);
    ::_exit(127);
}

} // namespace

int spawnDetached(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& workingFolder) {
    std::string path = LinuxLauncher().findProgram(program);
    if (path.empty())
        return 0;
    // The program may change folder before it starts: a relative path means ours.
    if (path[0] != '/') {
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd) == nullptr)
            return 0;
        path = std::string(cwd) + "/" + path;
    }

    // Everything the child needs is prepared before the fork.
    std::vector<std::string> strings;
    strings.reserve(arguments.size() + 1);
    strings.push_back(program);
    strings.insert(strings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& s : strings)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    const char* folder = workingFolder.empty() ? nullptr : workingFolder.c_str();

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return 0;

    // Fork twice so that the program is not our child: it gets a session of its
    // own, and when it ends it is not left behind as a zombie of ours.
    const pid_t middle = ::fork();
    if (middle < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return 0;
    }
    if (middle == 0) {
        ::close(pipeFds[0]);
        ::setsid();
        const pid_t child = ::fork();
        if (child == 0)
            execDetached(path.c_str(), argv.data(), folder, pipeFds[1]);
        const int reported = child > 0 ? child : 0;
        (void)!::write(pipeFds[1], &reported, sizeof reported);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    int started = 0;
    ssize_t n;
    do {
        n = ::read(pipeFds[0], &started, sizeof started);
    } while (n < 0 && errno == EINTR);
    if (n != static_cast<ssize_t>(sizeof started))
        started = 0;
    // The program holds the pipe until its exec: once it closes, the process
    // runs under the program's own name, so a reaper called right after the
    // launch sees it (as a process started on Windows is listed at once).
    if (started > 0) {
        char ignored;
        while (::read(pipeFds[0], &ignored, 1) < 0 && errno == EINTR) {
        }
    }
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    return started;
}

void LinuxLauncher::launch(const std::string& program, const std::string& parameters,
                           const std::string& workingFolder) {
    spawnDetached(program, splitCommandLine(parameters), workingFolder);
}

void LinuxLauncher::shellOpen(const std::string& target) {
    spawnDetached("xdg-open", {target}, {});
}

void LinuxLauncher::startInstance(const std::string& exePath) {
    spawnDetached(exePath, {}, {});
}

std::string LinuxLauncher::findProgram(const std::string& program) const {
    if (program.empty())
        return {};
    if (program.find('/') != std::string::npos)
        return isExecutableFile(program) ? program : std::string();
    const std::string path = searchPath();
    std::size_t start = 0;
    for (;;) {
        const auto end = path.find(':', start);
        const std::string folder =
            path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Only absolute folders: a relative one would depend on where we happen to be.
        if (!folder.empty() && folder[0] == '/') {
            const std::string candidate = folder.back() == '/' ? folder + program : folder + "/" + program;
            if (isExecutableFile(candidate))
                return candidate;
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return {};
}

} // namespace velmora::linuxos
