#include "platform/linux/linux_platform.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <unordered_map>

namespace velmora::linuxos {

namespace {

std::optional<std::uint32_t> parsePid(const char* name) {
    if (name[0] == '\0')
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char* p = name; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(*p - '0');
        if (value > INT_MAX)
            return std::nullopt;
    }
    if (value == 0)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

// The target of a link relative to an open folder, into `buffer`; its length, or 0.
std::size_t readLinkAt(int folder, const char* name, char (&buffer)[PATH_MAX + 1]) {
    const ssize_t n = ::readlinkat(folder, name, buffer, sizeof buffer);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

std::optional<std::string> readSmallFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string content;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0 || content.size() > 65536)
            break;
        content.append(buffer, static_cast<std::size_t>(n));
        // The system's small files come whole in one read.
        if (static_cast<std::size_t>(n) < sizeof buffer)
            break;
    }
    ::close(fd);
    return content;
}

// The file name of the program the process runs, from its program link;
// none when that link cannot be read (other users' processes, kernel
// threads, ended processes). `proc` is the open process list folder, `pid`
// the process's entry in it.
std::optional<std::string> programName(int proc, const char* pid) {
    // "<pid>/exe", put together by hand: this runs for every process.
    char link[16 + 8];
    std::size_t length = 0;
    while (pid[length] != '\0' && length < 15) {
        link[length] = pid[length];
        ++length;
    }
    std::memcpy(link + length, "/exe", sizeof "/exe");
    char target[PATH_MAX + 1];
    if (std::size_t n = readLinkAt(proc, link, target)) {
        // A program file replaced while it runs keeps its name with this mark.
        static const char deleted[] = " (deleted)";
        const std::size_t mark = sizeof deleted - 1;
        if (n > mark && std::memcmp(target + n - mark, deleted, mark) == 0)
            n -= mark;
        const char* end = target + n;
        const char* name = end;
        while (name > target && name[-1] != '/')
            --name;
        // A readable program link means the process still runs: ended ones
        // have none.
        if (name != end)
            return std::string(name, end);
    }
    return std::nullopt;
}

// The kernel's short command name of a process without a readable program
// link; none when it has ended or nothing of it can be read.
std::optional<std::string> commandName(const std::string& root, const char* pid) {
    // The state line, "pid (name) state ...", holds both the command name
    // (between the first "(" and the last ")") and whether the process has
    // ended: one read where the name and the state would take two.
    const std::string folder = root + "/" + pid;
    if (const auto stat = readSmallFile(folder + "/stat")) {
        const auto open = stat->find('(');
        const auto close = stat->find_last_of(')');
        if (open != std::string::npos && close != std::string::npos && close > open &&
            close + 2 < stat->size()) {
            // Zombies and dead processes have ended; they are no longer running.
            const char state = (*stat)[close + 2];
            if (state == 'Z' || state == 'X' || state == 'x')
                return std::nullopt;
            if (close > open + 1)
                return stat->substr(open + 1, close - open - 1);
        }
    }
    if (auto comm = readSmallFile(folder + "/comm")) {
        std::string name = *comm;
        while (!name.empty() && (name.back() == '\n' || name.back() == '\0'))
            name.pop_back();
        if (!name.empty())
            return name;
    }
    return std::nullopt;
}

} // namespace

} // namespace velmora::linuxos

namespace velmora {

std::string imageNameOf(const std::string& program) {
    return program;
}

} // namespace velmora

namespace velmora::linuxos {

std::vector<ProcessEntry> LinuxProcesses::list() const {
    std::vector<ProcessEntry> entries;
    const std::lock_guard<std::mutex> lock(m_mutex);
    DIR* dir = ::opendir(m_root.c_str());
    if (dir == nullptr)
        return entries;
    std::unordered_map<std::uint32_t, std::string> seenWithoutLink;
    // Room for as many as last time: a crowded list is not copied as it grows.
    entries.reserve(m_lastCount + 16);
    const int proc = ::dirfd(dir);
    while (const dirent* d = ::readdir(dir)) {
        const auto pid = parsePid(d->d_name);
        if (!pid)
            continue;
        // A process that has ended or gone since the folder was listed, or
        // whose entry cannot be read at all, is left out.
        auto image = programName(proc, d->d_name);
        if (!image) {
            // Without a program link: another user's process or a kernel
            // thread, which mostly run for long. Their command names are
            // read once and kept while the number stays without a link, so
            // a crowded list costs little more than its program links.
            const auto known = m_commandNames.find(*pid);
            image = known != m_commandNames.end() ? known->second : commandName(m_root, d->d_name);
            if (!image)
                continue;
            seenWithoutLink.emplace(*pid, *image);
        }
        entries.push_back({*pid, std::move(*image)});
    }
    ::closedir(dir);
    m_lastCount = entries.size();
    m_commandNames = std::move(seenWithoutLink);
    return entries;
}

// Only a process of our own user is asked to end, root's included when we are
// root: its entry's owner is our effective user. A process handle taken first
// holds on to the process while its owner is read, so a number that a new
// process of someone else took meanwhile is never signalled.
bool LinuxProcesses::terminate(std::uint32_t pid) {
    // 0 and values that turn negative as a pid_t would address process groups.
    if (pid == 0 || pid > static_cast<std::uint32_t>(INT_MAX))
        return false;
    const int handle = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
    if (handle < 0 && errno != ENOSYS)
        return false;
    struct stat entry {};
    const std::string folder = m_root + "/" + std::to_string(pid);
    bool accepted = false;
    if (::stat(folder.c_str(), &entry) == 0 && entry.st_uid == ::geteuid()) {
        accepted = handle >= 0 ? ::syscall(SYS_pidfd_send_signal, handle, SIGTERM, nullptr, 0) == 0
                               : ::kill(static_cast<pid_t>(pid), SIGTERM) == 0;
    }
    if (handle >= 0)
        ::close(handle);
    return accepted;
}

} // namespace velmora::linuxos
