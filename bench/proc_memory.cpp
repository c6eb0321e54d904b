/*
 * Reads /proc to measure processes. processMemory takes the kernel's totals from status and
 * smaps_rollup, and memoryKinds sorts a process's smaps proportional set into kinds chosen by
 * mappingKind. descendants and helpers each walk a parent table built once per call from every
 * /proc/PID/stat, and helpers names roles from command line switches and NSpid numbers. measure
 * combines these and, through pagemap, counts how many processes of the set map each physical
 * page, so ownKinds can split each page only among them.
 */
#include "proc_memory.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unordered_map>

namespace velmora::bench {

namespace {

// A "Name:   1234 kB" line of a /proc status-like file.
long fieldKb(const std::string& file, const std::string& name) {
    // An unreadable file or a missing field gives 0; atol skips the spaces after the colon and
    // stops at " kB", so "VmRSS:   1234 kB" gives 1234.
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(name + ":", 0) == 0)
            return std::atol(line.c_str() + name.size() + 1);
    }
    return 0;
}

std::string commandName(pid_t pid) {
    // Empty when the process has ended; the kernel cuts the name to 15 characters.
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

// Parent of every process, from the fourth field of /proc/PID/stat.
std::map<pid_t, pid_t> parents() {
    // One snapshot of the table: callers walk it without rereading, so processes started later are
    // not seen.
    std::map<pid_t, pid_t> out;
    DIR* dir = opendir("/proc");
    if (dir == nullptr)
        return out;
    while (dirent* entry = readdir(dir)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // Only all-digit entries are processes; "self" and the other files of /proc are skipped.
        if (end == entry->d_name || *end != '\0')
            continue;
        std::ifstream in(std::string("/proc/") + entry->d_name + "/stat");
        std::string stat;
        std::getline(in, stat);
        // The command name sits in parentheses and may hold spaces or ')', so the fields after the
        // last ')' are taken: the state, then the parent pid. A process that ended meanwhile gives
        // an empty line and is skipped.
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

// The arguments of a process's command line.
std::vector<std::string> arguments(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::vector<std::string> out;
    // cmdline separates arguments by NUL bytes; an ended process or a kernel thread gives none.
    for (std::string arg; std::getline(in, arg, '\0');)
        out.push_back(arg);
    return out;
}

// The value of a "--name=value" argument; empty when absent.
std::string switchValue(const std::vector<std::string>& args, const std::string& name) {
    const std::string prefix = "--" + name + "=";
    for (const auto& arg : args)
        if (arg.rfind(prefix, 0) == 0)
            return arg.substr(prefix.size());
    return {};
}

bool hasSwitch(const std::vector<std::string>& args, const std::string& name) {
    return std::find(args.begin(), args.end(), "--" + name) != args.end();
}

// The first process of a process namespace has the number 1 there: the last
// number of the NSpid line of its status.
bool firstOfItsNamespace(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("NSpid:", 0) != 0)
            continue;
        // NSpid lists the pid from the outermost namespace in, so the last number is the one in
        // the process's own namespace; no NSpid line counts as not first.
        const std::size_t last = line.find_last_of(" \t");
        return last != std::string::npos && line.substr(last + 1) == "1";
    }
    return false;
}

bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// The numbers of a process in its namespace and in every namespace above it,
// innermost last (the NSpid line of its status).
std::vector<pid_t> namespacePids(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::vector<pid_t> out;
    for (std::string line; std::getline(in, line);) {
        if (!startsWith(line, "NSpid:"))
            continue;
        // Skips the six characters of "NSpid:"; "NSpid:\t4100\t30\t3" gives {4100, 30, 3}.
        std::istringstream numbers(line.substr(6));
        for (long n = 0; numbers >> n;)
            out.push_back(static_cast<pid_t>(n));
    }
    return out;
}

long* kindField(MemoryKinds& kinds, const char* kind) {
    // Any kind but "heap", "gl" and "shared" lands in filesKb, "files" included.
    return std::strcmp(kind, "heap") == 0     ? &kinds.heapKb
           : std::strcmp(kind, "gl") == 0     ? &kinds.glKb
           : std::strcmp(kind, "shared") == 0 ? &kinds.sharedKb
                                              : &kinds.filesKb;
}

// A mapping's first line in smaps: "start-end perms offset dev inode   name".
bool mappingLine(const std::string& line, unsigned long* start, unsigned long* end, std::string* name) {
    const std::size_t dash = line.find('-');
    // Only a mapping's header begins with lowercase hex digits up to the dash; field lines such as
    // "Rss:" start with a capital and are rejected, so callers may pass every line.
    if (dash == std::string::npos || dash == 0 || line.find_first_not_of("0123456789abcdef") != dash)
        return false;
    std::istringstream fields(line);
    std::string range, perms, offset, device, inode;
    fields >> range >> perms >> offset >> device >> inode;
    // Anonymous mappings have nothing after the inode and give an empty name, which mappingKind
    // counts as heap.
    std::getline(fields, *name);
    name->erase(0, name->find_first_not_of(' '));
    *start = std::stoul(range.substr(0, dash), nullptr, 16);
    *end = std::stoul(range.substr(dash + 1), nullptr, 16);
    return true;
}

} // namespace

Memory processMemory(pid_t pid) {
    // Each figure that is missing, as for an ended process, reads as 0 rather than failing.
    const std::string base = "/proc/" + std::to_string(pid) + "/";
    return {fieldKb(base + "status", "VmRSS"), fieldKb(base + "smaps_rollup", "Pss"),
            fieldKb(base + "status", "RssAnon"), fieldKb(base + "status", "RssShmem")};
}

std::vector<pid_t> descendants(pid_t pid) {
    const auto parentOf = parents();
    std::vector<pid_t> out;
    // Depth first with a stack; pid itself is not in the result. Every pass scans the whole table.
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

const char* mappingKind(const std::string& name) {
    // Anonymous mappings and the kernel's bracketed ones ([heap], [stack] and the like) count as
    // heap.
    if (name.empty() || name[0] == '[')
        return "heap";
    if (startsWith(name, "/dev/shm/") || startsWith(name, "/memfd:") || startsWith(name, "/SYSV") ||
        startsWith(name, "/dev/zero"))
        return "shared";
    if (startsWith(name, "/dev/dri/") || startsWith(name, "anon_inode:dmabuf") ||
        name.find("/dri/") != std::string::npos || name.find("_dri.so") != std::string::npos)
        return "gl";
    // Without a slash rfind gives npos and npos + 1 wraps to 0, so a bare name is its own base;
    // "/usr/lib/libEGL.so.1" gives "libEGL.so.1", which matches "libEGL".
    const std::string base = name.substr(name.rfind('/') + 1);
    for (const char* library : {"libLLVM", "libGL.", "libGLX", "libGLdispatch", "libEGL", "libglapi",
                                "libgbm", "libdrm", "libOpenGL", "libgallium", "libvulkan", "libxshmfence"})
        if (startsWith(base, library))
            return "gl";
    return "files";
}

MemoryKinds memoryKinds(pid_t pid) {
    MemoryKinds kinds;
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps");
    long* current = nullptr;
    bool file = false;
    for (std::string line; std::getline(in, line);) {
        unsigned long start = 0, end = 0;
        std::string name;
        if (mappingLine(line, &start, &end, &name)) {
            const char* kind = mappingKind(name);
            // Each header chooses where its block's Pss goes; Pss lines before the first header
            // are ignored while current is null.
            file = std::strcmp(kind, "files") == 0;
            current = kindField(kinds, kind);
        } else if (current != nullptr && startsWith(line, "Pss:")) {
            *current += std::atol(line.c_str() + 4);
        } else if (file && startsWith(line, "Pss_Dirty:")) {
            // A file's written pages: moved from the file's figure to the library data.
            const long dirty = std::atol(line.c_str() + 10);
            // The dirty share is part of the block's Pss, so the move keeps the total: Pss 40 and
            // Pss_Dirty 12 leave files 28 and library data 12.
            kinds.filesKb -= dirty;
            kinds.libraryDataKb += dirty;
        }
    }
    return kinds;
}

std::vector<Helper> helpers(pid_t pid, const std::map<pid_t, std::string>& renderers,
                            const std::vector<std::string>& leftOut) {
    // A child whose command name is in leftOut is neither listed nor descended into, so its whole
    // subtree is dropped.
    const auto parentOf = parents();
    std::map<pid_t, std::vector<std::string>> args;
    std::vector<Helper> out;
    std::vector<pid_t> frontier{pid};
    while (!frontier.empty()) {
        const pid_t p = frontier.back();
        frontier.pop_back();
        for (const auto& [child, parent] : parentOf) {
            if (parent != p || std::find(leftOut.begin(), leftOut.end(), commandName(child)) != leftOut.end())
                continue;
            frontier.push_back(child);
            // The starting pid is never in args, so its direct children never find a zygote
            // parent.
            args[child] = arguments(child);
            out.push_back({child, {}});
        }
    }
    // A zygote's children carry its command line: their role comes from
    // their parent's.
    for (Helper& helper : out) {
        const auto& own = args[helper.pid];
        const std::string type = switchValue(own, "type");
        const pid_t parent = parentOf.at(helper.pid);
        const auto parentArgs = args.find(parent);
        const bool parentIsZygote =
            parentArgs != args.end() && switchValue(parentArgs->second, "type") == "zygote";
        // The checks run in order and the first match wins: a pid named in renderers beats every
        // switch, and a zygote forked by a zygote that is not its namespace's first process is a
        // renderer.
        const auto named = renderers.find(helper.pid);
        if (named != renderers.end())
            helper.role = "renderer (" + named->second + ")";
        else if (type == "zygote" && hasSwitch(own, "no-zygote-sandbox"))
            helper.role = "unsandboxed zygote";
        else if (type == "zygote" && parentIsZygote && hasSwitch(parentArgs->second, "no-zygote-sandbox"))
            helper.role = "utility";
        else if (type == "zygote" && parentIsZygote && !firstOfItsNamespace(parent))
            helper.role = "renderer";
        else if (type == "zygote" && !parentIsZygote && firstOfItsNamespace(helper.pid))
            helper.role = "zygote (sandbox init)";
        else if (type == "zygote")
            helper.role = "zygote";
        else if (type == "gpu-process")
            helper.role = "GPU";
        else if (type == "utility")
            helper.role = "utility (" + switchValue(own, "utility-sub-type") + ")";
        else if (!type.empty())
            helper.role = type;
        else
            helper.role = commandName(helper.pid);
    }
    return out;
}

pid_t pidSeenBy(pid_t pid, pid_t reference) {
    const auto own = namespacePids(pid);
    const auto ref = namespacePids(reference);
    if (ref.empty() || own.size() < ref.size())
        return 0;
    // Reference's list length is its namespace's depth, so the entry at that depth is pid's number
    // there: reference "4000 2" and pid "4100 30 3" give 30.
    return own[ref.size() - 1];
}

std::vector<ProcessFigures> measure(const std::vector<Helper>& processes, bool* ownShares) {
    // Every resident page of every process: which process, which kind, which physical page.
    struct Page {
        std::size_t process;
        long* kind;
        std::uint64_t frame;
    };
    std::vector<ProcessFigures> out;
    // Page::kind points into out's elements; push_back within the reserved capacity never moves
    // them.
    out.reserve(processes.size());
    std::vector<Page> pages;
    std::unordered_map<std::uint64_t, int> users;
    bool frames = false;
    const long pageKb = sysconf(_SC_PAGESIZE) / 1024;
    for (const Helper& process : processes) {
        out.push_back({process, processMemory(process.pid), memoryKinds(process.pid), {}});
        const std::size_t index = out.size() - 1;
        const std::string base = "/proc/" + std::to_string(process.pid) + "/";
        // Without a readable pagemap this process adds no pages, so its ownKinds ends at zero.
        const int pagemap = ::open((base + "pagemap").c_str(), O_RDONLY | O_CLOEXEC);
        if (pagemap < 0)
            continue;
        // The mappings with resident pages (the engine reserves gigabytes it never touches).
        std::ifstream smaps(base + "smaps");
        std::vector<std::uint64_t> entries;
        unsigned long start = 0, end = 0;
        std::string name;
        // Each header updates start, end and name, so each nonzero Rss line uses the last header's
        // range; mappings with no resident pages are never read.
        for (std::string line; std::getline(smaps, line);) {
            if (mappingLine(line, &start, &end, &name) || !startsWith(line, "Rss:") ||
                std::atol(line.c_str() + 4) == 0)
                continue;
            const char* kind = mappingKind(name);
            const bool file = std::strcmp(kind, "files") == 0;
            const auto pageBytes = static_cast<unsigned long>(pageKb * 1024);
            // pagemap holds one 8-byte entry per virtual page at offset (address / page size) * 8;
            // a 64 kB mapping with 4 kB pages reads 16 entries.
            entries.resize((end - start) / pageBytes);
            const auto bytes = static_cast<ssize_t>(entries.size() * sizeof(std::uint64_t));
            const auto offset = static_cast<off_t>(start / pageBytes * sizeof(std::uint64_t));
            if (::pread(pagemap, entries.data(), static_cast<std::size_t>(bytes), offset) != bytes)
                continue;
            for (const std::uint64_t entry : entries) {
                if ((entry >> 63) == 0) // not present
                    continue;
                // Bits 0 to 54 hold the physical frame, which the kernel reports as 0 to readers
                // without the administrator's rights; frames notes whether any came through.
                const std::uint64_t frame = entry & ((1ULL << 55) - 1);
                frames = frames || frame != 0;
                // A private file page that was written is anonymous: bit 61 clear.
                long* field = file && ((entry >> 61) & 1) == 0 ? &out[index].ownKinds.libraryDataKb
                                                               : kindField(out[index].ownKinds, kind);
                pages.push_back({index, field, frame});
                ++users[frame];
            }
        }
        ::close(pagemap);
    }
    if (ownShares != nullptr)
        *ownShares = frames;
    // With every frame 0 all pages would look like one shared page, so the shares are dropped.
    if (!frames) {
        for (auto& figures : out)
            figures.ownKinds = {};
        return out;
    }
    // Each page's share: its size divided among the processes of the set that map it.
    std::vector<std::map<long*, double>> shares(out.size());
    for (const Page& page : pages)
        shares[page.process][page.kind] += static_cast<double>(pageKb) / users[page.frame];
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i].ownKinds = {};
        for (const auto& [field, kb] : shares[i])
            *field = static_cast<long>(kb + 0.5);
    }
    return out;
}

} // namespace velmora::bench
