#include "update/update_server.h"

#include "settings/settings_file.h"

namespace velmora::update {

std::string updateServerBase(Platform& platform) {
    return readUpdateServer(platform.folders.exeFolder());
}

std::string updateKey(Platform& platform) {
    return readUpdateKey(platform.folders.exeFolder());
}

std::string updateServerUrl(Platform& platform, const std::string& name) {
    const std::string base = updateServerBase(platform);
    if (base.empty())
        return {};
    return base + kServerFolder + name;
}

} // namespace velmora::update
