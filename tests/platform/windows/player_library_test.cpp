#define WIN32_LEAN_AND_MEAN
#include "platform/windows/windows_platform.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace velmora {
namespace {

using windowsos::WindowsPlayerLibrary;

// A key of the test's own under HKEY_LOCAL_MACHINE\SOFTWARE, removed at the end.
class RegistryKey {
public:
    RegistryKey()
        : m_name("SOFTWARE\\VelmoraTest" + std::to_string(::GetCurrentProcessId())) {
        m_ok = ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, m_name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                 &m_key, nullptr) == ERROR_SUCCESS;
    }
    ~RegistryKey() {
        if (m_ok) {
            ::RegCloseKey(m_key);
            ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, m_name.c_str());
        }
    }
    bool ok() const { return m_ok; }
    const std::string& name() const { return m_name; }
    void set(DWORD type, const void* data, DWORD size) {
        ::RegSetValueExA(m_key, "Version", 0, type, static_cast<const BYTE*>(data), size);
    }
    void setText(DWORD type, const std::string& text) {
        set(type, text.c_str(), static_cast<DWORD>(text.size() + 1));
    }

private:
    std::string m_name;
    HKEY m_key = nullptr;
    bool m_ok = false;
};

TEST(PlayerLibrary, VersionIsTheStringValueOfThePlayersKey) {
    RegistryKey key;
    if (!key.ok())
        GTEST_SKIP() << "no right to create a key under HKEY_LOCAL_MACHINE";
    WindowsPlayerLibrary library(key.name());
    EXPECT_EQ(library.version(), "") << "no value yet";
    key.setText(REG_SZ, "3.0.20");
    EXPECT_EQ(library.version(), "3.0.20");
    key.setText(REG_EXPAND_SZ, "1.0.5");
    EXPECT_EQ(library.version(), "1.0.5");
    const DWORD number = 3;
    key.set(REG_DWORD, &number, sizeof number);
    EXPECT_EQ(library.version(), "") << "a value of another type";
    // Stored without its closing NUL, the text still ends where the value ends.
    key.set(REG_SZ, "0.8.6b", 6);
    EXPECT_EQ(library.version(), "0.8.6b");
}

} // namespace
} // namespace velmora
