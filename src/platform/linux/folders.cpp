#include "platform/linux/linux_platform.h"

#include <cstdlib>
#include <pwd.h>
#include <string>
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
    const char* tmp = std::getenv("TMPDIR");
    if (isAbsolute(tmp))
        return withSlash(tmp);
    return "/tmp/";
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
