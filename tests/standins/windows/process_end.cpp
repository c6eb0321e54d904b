/*
 * Probes and ends processes by pid through Windows handles; a pid that can no longer be opened
 * counts as ended.
 */
#define WIN32_LEAN_AND_MEAN
#include "standin_log.h"

#include <windows.h>

namespace velmora::testing {

bool processEnded(int pid) {
    const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr)
        return true;
    // A zero-length wait only probes: the handle is signaled once the process has exited.
    const bool ended = ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    ::CloseHandle(process);
    return ended;
}

void endProcess(int pid) {
    if (const HANDLE process = ::OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid))) {
        ::TerminateProcess(process, 1);
        ::CloseHandle(process);
    }
}

} // namespace velmora::testing
