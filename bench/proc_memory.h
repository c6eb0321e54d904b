#pragma once

// Memory figures of a process and of the processes below it, read from /proc.

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace velmora::bench {

struct Memory {
    long rssKb = 0;   // resident set
    long pssKb = 0;   // proportional set: shared pages divided among their users
    long anonKb = 0;  // resident anonymous memory: heaps, stacks, private mappings
    long shmemKb = 0; // resident shared memory (buffers shared with the browser engine's helpers)
};

Memory processMemory(pid_t pid);
// Every process below `pid` (children, their children, ...).
std::vector<pid_t> descendants(pid_t pid);
// The sum over the descendants whose command name is QtWebEngineProcess.
Memory browserEngineMemory(pid_t pid, int* count = nullptr);

// A process's proportional set by kind of mapping, from /proc/PID/smaps.
struct MemoryKinds {
    // Anonymous memory: the heaps, stacks and the engines' own pools (also
    // what a software OpenGL driver allocates: its textures and compiled code).
    long heapKb = 0;
    // The OpenGL driver's own mappings: Mesa and LLVM, the GL dispatch
    // libraries, device memory (/dev/dri, driver objects).
    long glKb = 0;
    // Shared memory: picture buffers shared with the X server and between
    // the browser engine's processes.
    long sharedKb = 0;
    // The pages of the other mapped files that the process wrote: the
    // libraries' relocated pointers and global data (copied on write, each
    // process its own, except what a forked process still shares with its parent).
    long libraryDataKb = 0;
    // The other mapped files' unwritten pages: code and constants of the
    // libraries (the browser engine's above all) and the executable, fonts,
    // the engine's resource files.
    long filesKb = 0;
    long totalKb() const { return heapKb + glKb + sharedKb + libraryDataKb + filesKb; }
};

// The kind of a mapping, from its name as smaps shows it: "heap", "gl",
// "shared" or "files" (a file's written pages count as library data).
const char* mappingKind(const std::string& name);
MemoryKinds memoryKinds(pid_t pid);

// What a process below the program is there for.
struct Helper {
    pid_t pid = 0;
    std::string role;
};

// The processes below `pid` and their roles, the browser engine's helpers
// named by their type: "zygote" (renderers are forked from it), "zygote
// (sandbox init)" (the first process of the sandbox's process namespace),
// "unsandboxed zygote" (forks the utilities that set up sandboxes of their
// own), "GPU", "utility (SUBTYPE)", "renderer". A renderer whose pid is in
// `renderers` takes the name given there. Processes whose command name is in
// `leftOut` are left out with everything below them.
std::vector<Helper> helpers(pid_t pid, const std::map<pid_t, std::string>& renderers,
                            const std::vector<std::string>& leftOut);

// The pid of a process as the process namespace of `reference` numbers it
// (from the NSpid lines of both); 0 when it has none there.
pid_t pidSeenBy(pid_t pid, pid_t reference);

// The figures of one process of a set.
struct ProcessFigures {
    Helper process;
    Memory memory;
    MemoryKinds kinds;    // proportional set: shared pages divided among every process that maps them
    MemoryKinds ownKinds; // shared pages divided only among the processes of the set that map them
};

// The figures of a set of processes. A page that another program maps too
// (a library that several programs use) has its share in `kinds` lowered by
// that program; in `ownKinds` it is divided only among the processes of the
// set, as if they ran alone on the machine: the figure does not change with
// what else runs. `ownKinds` needs the physical page numbers of
// /proc/PID/pagemap, which only the administrator can read; without them
// `ownShares` is false and `ownKinds` stays empty.
std::vector<ProcessFigures> measure(const std::vector<Helper>& processes, bool* ownShares);

} // namespace velmora::bench
