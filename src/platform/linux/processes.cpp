#include "platform/linux/linux_platform.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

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

std::optional<std::string> readLink(const std::string& path) {
    char buffer[PATH_MAX + 1];
    const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
    if (n <= 0)
        return std::nullopt;
    return std::string(buffer, static_cast<std::size_t>(n));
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
    }
    ::close(fd);
    return content;
}

// The image name: the file name of the program the process runs, or the
// kernel's short command name when that link cannot be read (other users'
// processes, kernel threads).
std::optional<std::string> imageName(const std::string& folder, bool& fromLink) {
    fromLink = false;
    if (auto target = readLink(folder + "/exe")) {
        std::string path = *target;
        // A program file replaced while it runs keeps its name with this mark.
        static const std::string deleted = " (deleted)";
        if (path.size() > deleted.size() &&
            path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
            path.erase(path.size() - deleted.size());
        const auto slash = path.find_last_of('/');
        std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        if (!name.empty()) {
            fromLink = true;
            return name;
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

// Zombies and dead processes have ended; they are no longer running.
bool hasEnded(const std::string& folder) {
    const auto stat = readSmallFile(folder + "/stat");
    if (!stat)
        return false;
    const auto paren = stat->find_last_of(')');
    if (paren == std::string::npos || paren + 2 >= stat->size())
        return false;
    const char state = (*stat)[paren + 2];
    return state == 'Z' || state == 'X' || state == 'x';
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
    DIR* dir = ::opendir(m_root.c_str());
    if (dir == nullptr)
        return entries;
    while (const dirent* d = ::readdir(dir)) {
        const auto pid = parsePid(d->d_name);
        if (!pid)
            continue;
        const std::string folder = m_root + "/" + d->d_name;
        bool fromLink = false;
        auto image = imageName(folder, fromLink);
        // A process that has gone since the folder was listed, or whose
        // entry cannot be read at all, is left out. A readable program link
        // means the process still runs: ended ones have none, so the state is
        // only read for the others (this keeps a crowded list fast).
        if (!image || (!fromLink && hasEnded(folder)))
            continue;
        entries.push_back({*pid, std::move(*image)});
    }
    ::closedir(dir);
    return entries;
}

bool LinuxProcesses::terminate(std::uint32_t pid) {
    // 0 and values that turn negative as a pid_t would address process groups.
    if (pid == 0 || pid > static_cast<std::uint32_t>(INT_MAX))
        return false;
    return ::kill(static_cast<pid_t>(pid), SIGTERM) == 0;
}

} // namespace velmora::linuxos
