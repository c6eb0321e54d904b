// INI profile files through the system's own profile functions.
#define WIN32_LEAN_AND_MEAN
#include "platform/ini.h"

#include "platform/failure.h"
#include "platform/windows/windows_platform.h"

#include <windows.h>

namespace velmora {

namespace {

constexpr DWORD kBufferSize = 2048; // values are read up to 2047 characters

} // namespace

std::string readProfileString(const std::string& file, const std::string& section, const std::string& key) {
    char buffer[kBufferSize] = {};
    const DWORD n =
        ::GetPrivateProfileStringA(section.c_str(), key.c_str(), "", buffer, kBufferSize, file.c_str());
    return std::string(buffer, n);
}

void writeProfileString(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& value) {
    checkProfileLine(file, section, key, value);
    // A new file holds the receiver password: it is created for its owner
    // before the system writes into it.
    const DWORD attributes = ::GetFileAttributesA(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const HANDLE created = windowsos::createOwnerOnlyFile(file);
        if (created == nullptr)
            throw Failure("Unable to write to " + file);
        ::CloseHandle(created);
    } else if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        // Refused here, not left to the file system: one that lets a
        // privileged user write a read-only file (Wine run as root does)
        // would change a file its owner has closed to writes.
        throw Failure("Unable to write to " + file);
    }
    if (!::WritePrivateProfileStringA(section.c_str(), key.c_str(), storedProfileValue(value).c_str(),
                                      file.c_str()))
        throw Failure("Unable to write to " + file);
}

} // namespace velmora
