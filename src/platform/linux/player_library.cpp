/*
 * Loads the player library by m_name just for this call and asks libvlc_get_version for its text.
 * It keeps what comes before the first blank, so "3.0.24 extra" gives "3.0.24". Any failure gives
 * an empty string.
 */
#include "platform/linux/linux_platform.h"

#include <dlfcn.h>

namespace velmora::linuxos {

std::string LinuxPlayerLibrary::version() const {
    void* library = ::dlopen(m_name.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (library == nullptr)
        return {};
    std::string result;
    using GetVersion = const char* (*)();
    if (auto getVersion = reinterpret_cast<GetVersion>(::dlsym(library, "libvlc_get_version"))) {
        if (const char* text = getVersion()) {
            result = text;
            const auto blank = result.find(' ');
            if (blank != std::string::npos)
                result.erase(blank);
        }
    }
    ::dlclose(library);
    return result;
}

} // namespace velmora::linuxos

namespace velmora {

bool distributionPlayerSeriesAccepted() {
    return true;
}

} // namespace velmora
