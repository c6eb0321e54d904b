#include "proc_memory.h"

#include <dirent.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace velmora::bench {

namespace {

// A "Name:   1234 kB" line of a /proc status-like file.
long fieldKb(const std::string& file, const std::string& name) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(name + ":", 0) == 0)
            return std::atol(line.c_str() + name.size() + 1);
    }
    return 0;
}

std::string commandName(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

// Parent of every process, from the fourth field of /proc/PID/stat.
std::map<pid_t, pid_t> parents() {
    std::map<pid_t, pid_t> out;
    DIR* dir = opendir("/proc");
    if (dir == nullptr)
        return out;
    while (dirent* entry = readdir(dir)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0')
            continue;
        std::ifstream in(std::string("/proc/") + entry->d_name + "/stat");
        std::string stat;
        std::getline(in, stat);
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(stat.substr(close + 1));
        std::string state;
        long ppid = 0;
        rest >> state >> ppid;
        out[static_cast<pid_t>(pid)] = static_cast<pid_t>(ppid);
    }
    closedir(dir);
    return out;
}

} // namespace

Memory processMemory(pid_t pid) {
    const std::string base = "/proc/" + std::to_string(pid) + "/";
    return {fieldKb(base + "status", "VmRSS"), fieldKb(base + "smaps_rollup", "Pss"),
            fieldKb(base + "status", "RssAnon"), fieldKb(base + "status", "RssShmem")};
}

std::vector<pid_t> descendants(pid_t pid) {
    const auto parentOf = parents();
    std::vector<pid_t> out;
    std::vector<pid_t> frontier{pid};
    while (!frontier.empty()) {
        const pid_t p = frontier.back();
        frontier.pop_back();
        for (const auto& [child, parent] : parentOf) {
            if (parent == p) {
                out.push_back(child);
                frontier.push_back(child);
            }
        }
    }
    return out;
}

Memory browserEngineMemory(pid_t pid, int* count) {
    Memory sum;
    int n = 0;
    for (pid_t child : descendants(pid)) {
        if (commandName(child).rfind("QtWebEngineProc", 0) != 0) // comm is cut at 15 characters
            continue;
        const Memory m = processMemory(child);
        sum.rssKb += m.rssKb;
        sum.pssKb += m.pssKb;
        sum.anonKb += m.anonKb;
        sum.shmemKb += m.shmemKb;
        ++n;
    }
    if (count != nullptr)
        *count = n;
    return sum;
}

} // namespace velmora::bench
