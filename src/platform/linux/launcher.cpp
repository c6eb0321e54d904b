#include "platform/linux/linux_platform.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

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

// How the programs we started ended, by process id, noted by the thread that
// collects each of them. Never destroyed: those threads may outlive main().
struct Exits {
    std::mutex guard;
    std::map<int, ProgramExit> byPid;
};
Exits& exits() {
    static Exits* const all = new Exits;
    return *all;
}

ProgramExit exitOf(const siginfo_t& info) {
    if (info.si_code == CLD_EXITED)
        return {ProgramExit::Kind::Code, info.si_status};
    if (info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED)
        return {ProgramExit::Kind::Signal, info.si_status};
    return {};
}

// Waits for the end of a program we started, notes how it ended, then
// collects it. Noted while it still waits to be collected, so its process id
// cannot have been given to another program yet.
void collectWhenEnded(pid_t pid) {
    siginfo_t info{};
    int r = 0;
    while ((r = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT)) < 0 && errno == EINTR) {
    }
    if (r == 0) {
        const std::lock_guard<std::mutex> lock(exits().guard);
        exits().byPid[pid] = exitOf(info);
    }
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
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

    // Everything the new process needs is prepared before the spawn.
    std::vector<std::string> strings;
    strings.reserve(arguments.size() + 1);
    strings.push_back(program);
    strings.insert(strings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& s : strings)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    const char* folder = workingFolder.empty() ? nullptr : workingFolder.c_str();

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
    if (folder != nullptr)
        ::posix_spawn_file_actions_addchdir_np(&actions, folder);
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDWR, 0);
    ::posix_spawn_file_actions_adddup2(&actions, 0, 1);
    ::posix_spawn_file_actions_adddup2(&actions, 0, 2);
    ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // A session of its own, default signal handling, nothing blocked.
    sigset_t all;
    sigfillset(&all);
    sigset_t none;
    sigemptyset(&none);
    ::posix_spawnattr_setsigdefault(&attributes, &all);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setflags(&attributes,
                               POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    // posix_spawn returns once the program has replaced the new process (or
    // failed to), so a reaper called right after the launch finds it under
    // its own name, as a process started on Windows is listed at once. It
    // shares our memory until then instead of copying it, which keeps a
    // channel change fast however large this process is.
    pid_t pid = 0;
    const int failed = ::posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    if (failed != 0 || pid <= 0)
        return 0;
    {
        // An earlier program of the same process id is long gone.
        const std::lock_guard<std::mutex> lock(exits().guard);
        exits().byPid.erase(pid);
    }
    // The program is not waited for; a thread collects it when it ends, so it
    // is never left behind as a zombie of ours.
    std::thread([pid] { collectWhenEnded(pid); }).detach();
    return pid;
}

int LinuxLauncher::launch(const std::string& program, const std::string& parameters,
                          const std::string& workingFolder) {
    return spawnDetached(program, splitCommandLine(parameters), workingFolder);
}

void LinuxLauncher::shellOpen(const std::string& target) {
    spawnDetached("xdg-open", {target}, {});
}

void LinuxLauncher::startInstance(const std::string& exePath) {
    spawnDetached(exePath, {}, {});
}

std::optional<ProgramExit> LinuxLauncher::programExit(int pid) const {
    {
        const std::lock_guard<std::mutex> lock(exits().guard);
        const auto found = exits().byPid.find(pid);
        if (found != exits().byPid.end())
            return found->second;
    }
    // Not seen ending: it runs while the process is there (ours are noted
    // before they are collected, so one of ours that is there runs).
    if (pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM))
        return std::nullopt;
    return ProgramExit{};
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
