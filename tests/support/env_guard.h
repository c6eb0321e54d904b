#pragma once

#include "test_system.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace velmora::testing {

// Sets or clears an environment variable and puts the old value back at the end.
class EnvGuard {
public:
    EnvGuard(const char* name, std::optional<std::string> value)
        : m_name(name) {
        if (const char* old = std::getenv(name))
            m_old = old;
        setEnvironment(name, value);
    }
    ~EnvGuard() { setEnvironment(m_name.c_str(), m_old); }
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

} // namespace velmora::testing
