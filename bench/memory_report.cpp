// The memory of a program: its process and every process below it, the
// players and recorders it started (and whatever runs below them) left out.
//
//   memory_report PID [RENDERER=NAME ...]
//
// RENDERER: the pid of a browser view's renderer as the program's own
// process namespace numbers it (QWebEnginePage::renderProcessPid), NAME the
// view it renders. Prints one line per process (its role, its proportional
// set by kind of mapping), then one JSON line with the figures in kB.
// Figures are proportional sets counted among the program's own processes
// (each shared page divided only among the program's processes that map it,
// so other programs that use the same libraries lower nothing); that needs
// the administrator's rights, without them the kernel's proportional sets
// are the figures. The kernel's figures are printed beside them in any case.

#include "proc_memory.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace velmora::bench;

double mib(long kb) {
    return static_cast<double>(kb) / 1024.0;
}

std::string kindsJson(const MemoryKinds& k) {
    return "\"heap_kb\":" + std::to_string(k.heapKb) + ",\"gl_kb\":" + std::to_string(k.glKb) +
           ",\"shared_kb\":" + std::to_string(k.sharedKb) +
           ",\"library_data_kb\":" + std::to_string(k.libraryDataKb) +
           ",\"files_kb\":" + std::to_string(k.filesKb);
}

void add(MemoryKinds& sum, const MemoryKinds& k) {
    sum.heapKb += k.heapKb;
    sum.glKb += k.glKb;
    sum.sharedKb += k.sharedKb;
    sum.libraryDataKb += k.libraryDataKb;
    sum.filesKb += k.filesKb;
}

void printLine(const std::string& role, const std::string& pid, const MemoryKinds& k, long kernelPss,
               const std::string& more) {
    std::printf("  %-26s %-7s %6.1f MiB: heap %5.1f, GL %5.1f, shared %4.1f, library data %4.1f, files %5.1f"
                "  (kernel PSS %5.1f%s)\n",
                role.c_str(), pid.c_str(), mib(k.totalKb()), mib(k.heapKb), mib(k.glKb), mib(k.sharedKb),
                mib(k.libraryDataKb), mib(k.filesKb), mib(kernelPss), more.c_str());
}

std::string rssText(long kb) {
    char text[32];
    std::snprintf(text, sizeof text, ", RSS %.1f", mib(kb));
    return text;
}

} // namespace

int main(int argc, char** argv) {
    const pid_t program = argc > 1 ? static_cast<pid_t>(std::atoi(argv[1])) : 0;
    if (program <= 0) {
        std::fprintf(stderr, "usage: memory_report PID [RENDERER=NAME ...]\n");
        return 2;
    }
    std::map<pid_t, std::string> named; // as the program's namespace numbers them
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const std::size_t eq = arg.find('=');
        if (eq != std::string::npos)
            named[static_cast<pid_t>(std::atoi(arg.substr(0, eq).c_str()))] = arg.substr(eq + 1);
    }
    std::map<pid_t, std::string> renderers; // as we number them
    for (const pid_t pid : descendants(program)) {
        const auto name = named.find(pidSeenBy(pid, program));
        if (name != named.end())
            renderers[pid] = name->second;
    }

    std::vector<Helper> processes{{program, "program"}};
    for (const Helper& helper : helpers(program, renderers, {"vlc", "wget", "Wget", "Tivra"}))
        processes.push_back(helper);
    bool own = false;
    const auto figures = measure(processes, &own);

    MemoryKinds total, kernelTotal;
    Memory engine;
    long kernelPss = 0;
    std::string list;
    for (const ProcessFigures& f : figures) {
        const MemoryKinds& k = own ? f.ownKinds : f.kinds;
        printLine(f.process.role, std::to_string(f.process.pid), k, f.memory.pssKb, rssText(f.memory.rssKb));
        add(total, k);
        add(kernelTotal, f.kinds);
        kernelPss += f.memory.pssKb;
        if (f.process.pid != program) {
            engine.rssKb += f.memory.rssKb;
            engine.pssKb += k.totalKb();
            engine.anonKb += f.memory.anonKb;
        }
        list += std::string(list.empty() ? "" : ",") + "{\"role\":\"" + f.process.role +
                "\",\"pss_kb\":" + std::to_string(k.totalKb()) + "," + kindsJson(k) +
                ",\"kernel_pss_kb\":" + std::to_string(f.memory.pssKb) +
                ",\"rss_kb\":" + std::to_string(f.memory.rssKb) + "}";
    }
    printLine("all together", "", total, kernelPss, "");

    const ProcessFigures& ours = figures.front();
    const MemoryKinds& ourKinds = own ? ours.ownKinds : ours.kinds;
    std::printf(
        "{\"own_shares\":%s,\"ours_rss_kb\":%ld,\"ours_pss_kb\":%ld,\"ours_anon_kb\":%ld,"
        "\"ours_file_kb\":%ld,\"engine_processes\":%zu,\"engine_rss_kb\":%ld,\"engine_pss_kb\":%ld,"
        "\"engine_anon_kb\":%ld,\"total_pss_kb\":%ld,%s,\"kernel_total_pss_kb\":%ld,\"processes\":[%s]}\n",
        own ? "true" : "false", ours.memory.rssKb, ourKinds.totalKb(), ours.memory.anonKb,
        ours.memory.rssKb - ours.memory.anonKb - ours.memory.shmemKb, figures.size() - 1, engine.rssKb,
        engine.pssKb, engine.anonKb, total.totalKb(), kindsJson(total).c_str(), kernelPss, list.c_str());
    return 0;
}
