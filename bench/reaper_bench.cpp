// Times the process reaper with a crowded process list: starts N idle
// processes, then asks the reaper for an image name that none of them has (the
// full scan every channel change pays). Beside it, the least such a scan can
// cost: a bare walk through /proc that reads each process's program link. The
// ratio of the two is what the reaper adds to that.

#include "platform/platform.h"
#include "playback/programs.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Reads the program link of every process and nothing else; returns how many were read.
int bareScan() {
    DIR* dir = opendir("/proc");
    if (dir == nullptr)
        return 0;
    int read = 0;
    char link[sizeof dirent::d_name + 8];
    char target[PATH_MAX + 1];
    while (const dirent* d = readdir(dir)) {
        if (d->d_name[0] < '0' || d->d_name[0] > '9')
            continue;
        std::snprintf(link, sizeof link, "%s/exe", d->d_name);
        read += readlinkat(dirfd(dir), link, target, sizeof target) > 0;
    }
    closedir(dir);
    return read;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int rounds = 30;
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            pause();
            _exit(0);
        }
        if (pid < 0)
            break;
        children.push_back(pid);
    }
    auto& processes = velmora::systemPlatform().processes;
    const std::size_t listed = processes.list().size();

    // Taken in turns, so that both see the same machine.
    std::vector<double> ms;
    std::vector<double> bare;
    for (int r = 0; r < rounds; ++r) {
        auto start = std::chrono::steady_clock::now();
        bareScan();
        bareScan();
        auto end = std::chrono::steady_clock::now();
        bare.push_back(std::chrono::duration<double, std::milli>(end - start).count() / 2);
        start = std::chrono::steady_clock::now();
        velmora::reapProcesses(processes, "vlc");
        velmora::reapProcesses(processes, "Tivra");
        end = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(end - start).count() / 2);
    }
    const double reapMedian = median(ms);
    const double bareMedian = median(bare);

    for (pid_t pid : children)
        kill(pid, SIGKILL);
    for (pid_t pid : children)
        waitpid(pid, nullptr, 0);

    std::printf(
        "{\"processes\":%zu,\"reap_median_ms\":%.3f,\"reap_max_ms\":%.3f,\"bare_scan_median_ms\":%.3f,"
        "\"reap_to_bare_scan\":%.2f}\n",
        listed, reapMedian, *std::max_element(ms.begin(), ms.end()), bareMedian, reapMedian / bareMedian);
    return 0;
}
