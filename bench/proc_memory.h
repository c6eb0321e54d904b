#pragma once

// Memory figures of a process and of the browser engine's helper processes
// below it, read from /proc.

#include <sys/types.h>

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

} // namespace velmora::bench
