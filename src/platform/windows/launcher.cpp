#define WIN32_LEAN_AND_MEAN
#include "platform/windows/windows_platform.h"

#include <windows.h>

#include <shellapi.h>

#include <map>
#include <mutex>

namespace velmora::windowsos {

namespace {

// Where the installers of the two outside programs put them, under the
// program files folder.
struct Installed {
    const char* name;
    const char* file;
};
constexpr Installed kInstalled[] = {
    {"vlc", "\\VideoLAN\\VLC\\vlc.exe"},
    {"wget", "\\GnuWin32\\bin\\wget.exe"},
};

bool isFile(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool hasFolder(const std::string& program) {
    return program.find_first_of("\\/:") != std::string::npos;
}

bool isAbsolute(const std::string& folder) {
    return (folder.size() >= 3 && folder[1] == ':' && (folder[2] == '\\' || folder[2] == '/')) ||
           folder.rfind("\\\\", 0) == 0;
}

// A relative path names a file in our current folder, whatever folder the program starts in.
std::string fullPath(const std::string& path) {
    char buffer[MAX_PATH * 4];
    const DWORD n = ::GetFullPathNameA(path.c_str(), sizeof buffer, buffer, nullptr);
    return n > 0 && n < sizeof buffer ? std::string(buffer, n) : path;
}

std::string pathVariable() {
    const DWORD size = ::GetEnvironmentVariableA("PATH", nullptr, 0);
    if (size == 0)
        return {};
    std::string value(size, '\0');
    const DWORD n = ::GetEnvironmentVariableA("PATH", value.data(), size);
    value.resize(n < size ? n : 0);
    return value;
}

const char* orNull(const std::string& text) {
    return text.empty() ? nullptr : text.c_str();
}

// The programs we started, by process id: their handle while it may still be
// asked about, so that the id keeps naming them and their exit code stays
// readable. Never destroyed: it may be asked while the program ends.
struct Started {
    std::mutex guard;
    std::map<DWORD, HANDLE> handles;
    std::map<DWORD, DWORD> exitCodes; // of those whose handle was let go
};
Started& started() {
    static Started* const all = new Started;
    return *all;
}

// Keeps the handle of a new program; lets go of the handles of the programs
// that have ended, noting their exit codes.
void keepHandle(DWORD id, HANDLE process) {
    Started& s = started();
    const std::lock_guard<std::mutex> lock(s.guard);
    for (auto it = s.handles.begin(); it != s.handles.end();) {
        DWORD code = 0;
        if (::WaitForSingleObject(it->second, 0) == WAIT_OBJECT_0 &&
            ::GetExitCodeProcess(it->second, &code)) {
            s.exitCodes[it->first] = code;
            ::CloseHandle(it->second);
            it = s.handles.erase(it);
        } else {
            ++it;
        }
    }
    s.exitCodes.erase(id);
    const auto old = s.handles.find(id);
    if (old != s.handles.end()) {
        ::CloseHandle(old->second);
        s.handles.erase(old);
    }
    s.handles[id] = process;
}

} // namespace

int WindowsLauncher::launch(const std::string& program, const std::string& parameters,
                            const std::string& workingFolder) {
    const std::string file = findProgram(program);
    // A working folder that does not exist starts nothing, as CreateProcess refuses it.
    const DWORD folder =
        workingFolder.empty() ? FILE_ATTRIBUTE_DIRECTORY : ::GetFileAttributesA(workingFolder.c_str());
    if (file.empty() || folder == INVALID_FILE_ATTRIBUTES || (folder & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return 0;
    // ShellExecuteA with the started process handed back, for its id.
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpFile = file.c_str();
    info.lpParameters = orNull(parameters);
    info.lpDirectory = orNull(workingFolder);
    info.nShow = SW_SHOWNORMAL;
    if (!::ShellExecuteExA(&info) || info.hProcess == nullptr)
        return 0;
    const DWORD id = ::GetProcessId(info.hProcess);
    if (id == 0) {
        ::CloseHandle(info.hProcess);
        return 0;
    }
    keepHandle(id, info.hProcess);
    return static_cast<int>(id);
}

void WindowsLauncher::shellOpen(const std::string& target) {
    ::ShellExecuteA(nullptr, "open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

// The full path as the whole command line, unquoted and without arguments.
void WindowsLauncher::startInstance(const std::string& exePath) {
    ::WinExec(exePath.c_str(), SW_SHOWNORMAL);
}

std::optional<ProgramExit> WindowsLauncher::programExit(int pid) const {
    Started& s = started();
    const std::lock_guard<std::mutex> lock(s.guard);
    const DWORD id = static_cast<DWORD>(pid);
    const auto code = s.exitCodes.find(id);
    if (code != s.exitCodes.end())
        return ProgramExit{ProgramExit::Kind::Code, static_cast<int>(code->second)};
    const auto handle = s.handles.find(id);
    if (handle == s.handles.end())
        return ProgramExit{};
    if (::WaitForSingleObject(handle->second, 0) == WAIT_TIMEOUT)
        return std::nullopt;
    DWORD exitCode = 0;
    if (!::GetExitCodeProcess(handle->second, &exitCode))
        return ProgramExit{};
    return ProgramExit{ProgramExit::Kind::Code, static_cast<int>(exitCode)};
}

std::string WindowsLauncher::findProgram(const std::string& program) const {
    if (program.empty())
        return {};
    if (hasFolder(program))
        return isFile(program) ? fullPath(program) : std::string();
    for (const Installed& installed : kInstalled) {
        if (::lstrcmpiA(program.c_str(), installed.name) != 0)
            continue;
        const std::string programFiles =
            m_programFiles.empty() ? WindowsFolders().programFilesFolder() : m_programFiles;
        if (!programFiles.empty() && isFile(programFiles + installed.file))
            return programFiles + installed.file;
    }
    const bool hasExtension = program.find('.') != std::string::npos;
    const std::string name = hasExtension ? program : program + ".exe";
    const std::string folders = pathVariable();
    std::size_t start = 0;
    for (;;) {
        const auto end = folders.find(';', start);
        std::string folder =
            folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (folder.size() >= 2 && folder.front() == '"' && folder.back() == '"')
            folder = folder.substr(1, folder.size() - 2);
        // Only absolute folders: a relative one would depend on where we happen to be.
        if (isAbsolute(folder)) {
            const bool separated = folder.back() == '\\' || folder.back() == '/';
            const std::string candidate = folder + (separated ? "" : "\\") + name;
            if (isFile(candidate))
                return candidate;
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return {};
}

} // namespace velmora::windowsos
