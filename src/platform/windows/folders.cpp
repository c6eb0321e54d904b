#define WIN32_LEAN_AND_MEAN
#include "platform/windows/windows_platform.h"

#include <windows.h>

#include <shlobj.h>

#include <vector>

namespace velmora::windowsos {

namespace {

// A folder of the shell (SHGetFolderPathA: no owner window, no user token,
// the current path), taken up to its first NUL; empty when there is none.
std::string shellFolder(int csidl) {
    char path[MAX_PATH + 1] = {};
    if (FAILED(::SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path)))
        return {};
    return std::string(path);
}

std::string withSeparator(std::string folder) {
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/')
        folder += '\\';
    return folder;
}

} // namespace

std::string WindowsFolders::exePath() const {
    std::vector<char> buffer(MAX_PATH + 1);
    for (;;) {
        const DWORD n = ::GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0)
            return {};
        if (n < buffer.size())
            return std::string(buffer.data(), n);
        buffer.resize(buffer.size() * 2);
    }
}

std::string WindowsFolders::exeFolder() const {
    const std::string path = exePath();
    const auto separator = path.find_last_of("\\/");
    if (separator == std::string::npos)
        return ".\\";
    return path.substr(0, separator + 1);
}

std::string WindowsFolders::programFilesFolder() const {
    return shellFolder(CSIDL_PROGRAM_FILES);
}

// The user's own temp folder, private to the user on Windows, with its separator.
std::string WindowsFolders::tempFolder() const {
    char path[MAX_PATH + 2] = {};
    const DWORD n = ::GetTempPathA(sizeof path, path);
    if (n == 0 || n >= sizeof path)
        return {};
    return withSeparator(std::string(path, n));
}

std::string WindowsFolders::appDataFolder() const {
    const std::string folder = shellFolder(CSIDL_APPDATA);
    return folder.empty() ? folder : withSeparator(folder);
}

} // namespace velmora::windowsos
