// What the Windows services share: the system's error texts and new files for
// their owner only.
#define WIN32_LEAN_AND_MEAN
#include "platform/windows/windows_platform.h"

#include <windows.h>

#include <sddl.h>

#include <memory>
#include <vector>

namespace velmora::windowsos {

namespace {

struct LocalMemory {
    void operator()(void* memory) const { ::LocalFree(memory); }
};

// "S-1-5-21-..." of the user this process runs as; empty when unknown.
std::string currentUserSid() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    std::string text;
    if (size > 0 && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        char* sid = nullptr;
        if (::ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid)) {
            text = sid;
            ::LocalFree(sid);
        }
    }
    ::CloseHandle(token);
    return text;
}

} // namespace

std::string systemErrorText(unsigned long error) {
    char* text = nullptr;
    const DWORD length = ::FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<char*>(&text), 0, nullptr);
    std::string result = length > 0 ? std::string(text, length) : "Error " + std::to_string(error) + ".";
    if (text)
        ::LocalFree(text);
    while (!result.empty() && (result.back() == '\r' || result.back() == '\n' || result.back() == ' '))
        result.pop_back();
    return result;
}

void* createOwnerOnlyFile(const std::string& path) {
    // Full access for the user, the system and the administrators, nothing
    // inherited from the folder: the access a user's own profile folder gives.
    const std::string user = currentUserSid();
    if (user.empty())
        return nullptr;
    const std::string descriptor = "D:P(A;;FA;;;" + user + ")(A;;FA;;;SY)(A;;FA;;;BA)";
    PSECURITY_DESCRIPTOR security = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorA(descriptor.c_str(), SDDL_REVISION_1,
                                                                &security, nullptr))
        return nullptr;
    std::unique_ptr<void, LocalMemory> owned(security);
    SECURITY_ATTRIBUTES attributes{sizeof attributes, security, FALSE};
    const HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, &attributes, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    return file == INVALID_HANDLE_VALUE ? nullptr : file;
}

} // namespace velmora::windowsos
