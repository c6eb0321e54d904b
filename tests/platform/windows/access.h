#pragma once

// Who a file's access list lets in, for the tests of owner-only files.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <string>
#include <vector>

namespace velmora::testing {

// The trustees the file's access list grants anything to, as SID texts;
// {"(unreadable)"} when the list cannot be read.
inline std::vector<std::string> grantedTo(const std::string& path) {
    PACL acl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                &acl, nullptr, &descriptor) != ERROR_SUCCESS)
        return {"(unreadable)"};
    std::vector<std::string> sids;
    if (acl == nullptr)
        sids.push_back("S-1-1-0"); // no list at all lets everyone in
    for (DWORD i = 0; acl && i < acl->AceCount; ++i) {
        void* ace = nullptr;
        if (::GetAce(acl, i, &ace) && static_cast<ACE_HEADER*>(ace)->AceType == ACCESS_ALLOWED_ACE_TYPE) {
            char* text = nullptr;
            if (::ConvertSidToStringSidA(&static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart, &text)) {
                sids.push_back(text);
                ::LocalFree(text);
            }
        }
    }
    ::LocalFree(descriptor);
    return sids;
}

// The SID text of the user this process runs as.
inline std::string currentUser() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    std::string user;
    char* text = nullptr;
    if (::GetTokenInformation(token, TokenUser, buffer.data(), size, &size) &&
        ::ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
        user = text;
        ::LocalFree(text);
    }
    ::CloseHandle(token);
    return user;
}

// True when the user is let in and none of the groups every user belongs to
// (Everyone, Users, Authenticated Users) is.
inline bool ownerOnly(const std::string& path) {
    const auto sids = grantedTo(path);
    const auto has = [&](const std::string& sid) {
        return std::find(sids.begin(), sids.end(), sid) != sids.end();
    };
    return has(currentUser()) && !has("S-1-1-0") && !has("S-1-5-32-545") && !has("S-1-5-11");
}

} // namespace velmora::testing
