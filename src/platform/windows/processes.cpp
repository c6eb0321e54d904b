/*
 * Lists running processes from a Toolhelp snapshot and ends processes by id. The snapshot
 * functions are looked up once in kernel32 at run time; when any is missing, the list is empty
 * rather than failing. imageNameOf gives the name a program has in that list.
 */
#define WIN32_LEAN_AND_MEAN
#include "platform/windows/windows_platform.h"

#include <windows.h>

#include <tlhelp32.h>

namespace velmora::windowsos {

namespace {

// The snapshot functions, looked up in the kernel library on first use; where
// the system does not offer them, the snapshot yields nothing.
struct Toolhelp {
    decltype(&::CreateToolhelp32Snapshot) snapshot = nullptr;
    decltype(&::Process32First) first = nullptr;
    decltype(&::Process32Next) next = nullptr;
};

const Toolhelp& toolhelp() {
    // The lambda runs once, on the first call; later calls return the same table.
    static const Toolhelp functions = [] {
        Toolhelp found;
        if (const HMODULE kernel = ::GetModuleHandleA("kernel32.dll")) {
            found.snapshot = reinterpret_cast<decltype(found.snapshot)>(
                reinterpret_cast<void*>(::GetProcAddress(kernel, "CreateToolhelp32Snapshot")));
            found.first = reinterpret_cast<decltype(found.first)>(
                reinterpret_cast<void*>(::GetProcAddress(kernel, "Process32First")));
            found.next = reinterpret_cast<decltype(found.next)>(
                reinterpret_cast<void*>(::GetProcAddress(kernel, "Process32Next")));
        }
        return found;
    }();
    return functions;
}

} // namespace

} // namespace velmora::windowsos

namespace velmora {

std::string imageNameOf(const std::string& program) {
    return program + ".exe";
}

} // namespace velmora

namespace velmora::windowsos {

std::vector<ProcessEntry> WindowsProcesses::list() const {
    std::vector<ProcessEntry> entries;
    const Toolhelp& th = toolhelp();
    // Any missing function gives an empty list, as does a failed snapshot.
    if (!th.snapshot || !th.first || !th.next)
        return entries;
    const HANDLE snapshot = th.snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return entries;
    PROCESSENTRY32 entry{};
    // dwSize must hold the structure's size before Process32First fills it.
    entry.dwSize = sizeof entry;
    // Pairs each process id with its executable's file name, the form imageNameOf builds.
    for (BOOL more = th.first(snapshot, &entry); more; more = th.next(snapshot, &entry))
        entries.push_back({entry.th32ProcessID, entry.szExeFile});
    ::CloseHandle(snapshot);
    return entries;
}

bool WindowsProcesses::terminate(std::uint32_t pid) {
    const HANDLE process = ::OpenProcess(PROCESS_TERMINATE, FALSE, pid);
    if (process == nullptr)
        return false;
    // The ended process gets exit code 0; true only says the request was accepted.
    const bool accepted = ::TerminateProcess(process, 0) != 0;
    ::CloseHandle(process);
    return accepted;
}

} // namespace velmora::windowsos
