// Times the process reaper with a crowded process list: starts N idle
// processes, then asks the reaper for an image name that none of them has (the
// full scan every channel change pays) and for the idle processes' own name.

#include "platform/platform.h"
#include "playback/programs.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

    std::vector<double> ms;
    for (int r = 0; r < rounds; ++r) {
        const auto start = std::chrono::steady_clock::now();
        velmora::reapProcesses(processes, "vlc");
        velmora::reapProcesses(processes, "Tivra");
        const auto end = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(end - start).count() / 2);
    }
    std::sort(ms.begin(), ms.end());

    for (pid_t pid : children)
        kill(pid, SIGKILL);
    for (pid_t pid : children)
        waitpid(pid, nullptr, 0);

    std::printf("{\"processes\":%zu,\"reap_median_ms\":%.3f,\"reap_max_ms\":%.3f}\n", listed,
                ms[ms.size() / 2], ms.back());
    return 0;
}
