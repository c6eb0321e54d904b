#define WIN32_LEAN_AND_MEAN
#include "platform/windows/windows_platform.h"

#include <windows.h>

#include <vector>

namespace velmora::windowsos {

// The string value "Version" (plain or expandable) of the player's key under
// HKEY_LOCAL_MACHINE; a missing key or value, or a value of another type, is
// the empty text. The key is opened for reading only, which every user may do.
std::string WindowsPlayerLibrary::version() const {
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, m_key.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return {};
    std::string result;
    DWORD type = 0;
    DWORD size = 0;
    if (::RegQueryValueExA(key, "Version", nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
        std::vector<char> buffer(size + 1, '\0');
        if (::RegQueryValueExA(key, "Version", nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()),
                               &size) == ERROR_SUCCESS)
            result = buffer.data(); // up to its first NUL
    }
    ::RegCloseKey(key);
    return result;
}

} // namespace velmora::windowsos

namespace velmora {

// Windows has no distribution packages of the player: only the versions the
// program was made for are accepted.
bool distributionPlayerSeriesAccepted() {
    return false;
}

} // namespace velmora
