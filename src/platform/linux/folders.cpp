#include "platform/linux/linux_platform.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velmora::linuxos {

namespace {

std::string withSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

bool isAbsolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (isAbsolute(home))
        return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        isAbsolute(found->pw_dir))
        return found->pw_dir;
    return {};
}

// The folder without trailing '/' (the root stays "/"): with one, the last
// component would be followed when it is a link.
std::string withoutSlash(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// True when `folder` is a folder itself (not a link to one), belongs to us and
// is closed to everybody else. With `created`, a folder we have just made
// gets exactly owner-only permissions, whatever the umask left of them.
bool isPrivateFolder(const std::string& folder, bool created) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool isPrivate = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
    if (isPrivate && created)
        isPrivate = ::fchmod(fd, 0700) == 0;
    else if (isPrivate)
        isPrivate = (st.st_mode & 077) == 0;
    ::close(fd);
    return isPrivate;
}

} // namespace

std::string LinuxFolders::exePath() const {
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return {};
        if (static_cast<std::size_t>(n) < buffer.size())
            return std::string(buffer.data(), static_cast<std::size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}

std::string LinuxFolders::exeFolder() const {
    const std::string path = exePath();
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return "./";
    return path.substr(0, slash + 1);
}

std::string LinuxFolders::programFilesFolder() const {
    return "/usr";
}

std::string LinuxFolders::tempFolder() const {
    // The playlist holds the receiver password: it goes only where nobody
    // else can read it or put something of theirs in its place.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (isAbsolute(runtime)) {
        const std::string folder = withoutSlash(runtime);
        if (isPrivateFolder(folder, false))
            return withSlash(folder);
    }
    const char* tmp = std::getenv("TMPDIR");
    const std::string shared = isAbsolute(tmp) ? withSlash(withoutSlash(tmp)) : "/tmp/";
    const std::string own = shared + "velmora-player-" + std::to_string(::geteuid());
    // A folder of that name that is not a private one of ours is left as it is.
    const bool created = ::mkdir(own.c_str(), 0700) == 0;
    if (!created && errno != EEXIST)
        return {};
    return isPrivateFolder(own, created) ? own + "/" : std::string();
}

std::string LinuxFolders::appDataFolder() const {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (isAbsolute(config))
        return withSlash(config);
    const std::string home = homeFolder();
    if (home.empty())
        return {};
    return withSlash(home) + ".config/";
}

} // namespace velmora::linuxos
