// Copies one recording from the receiver through the program's HTTP client and
// recording copy, as the recordings window does, and prints one JSON line: the
// outcome, the bytes, the seconds and the process's peak resident set.
//   copy_bench URL FOLDER NAME
#include "http/client.h"
#include "platform/linux/linux_platform.h"
#include "receiver/recording_copy.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: copy_bench URL FOLDER NAME\n");
        return 2;
    }
    velmora::http::Client client;
    client.request.basicAuthentication = true;
    velmora::linuxos::LinuxFiles files;
    velmora::RecordingCopy copy(client, files);
    const auto start = std::chrono::steady_clock::now();
    const velmora::RecordingCopyResult result = copy.copy(argv[1], argv[2], argv[3]);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    const bool complete = result.outcome == velmora::RecordingCopyResult::Outcome::Complete;
    std::printf("{\"complete\":%s,\"bytes\":%lld,\"seconds\":%.3f,\"peak_rss_kb\":%ld,\"path\":\"%s\"}\n",
                complete ? "true" : "false", static_cast<long long>(result.written), seconds, usage.ru_maxrss,
                result.path.c_str());
    if (!complete)
        std::fprintf(stderr, "copy_bench: %s\n", result.message.c_str());
    return complete ? 0 : 1;
}
