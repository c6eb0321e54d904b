/*
 * Builds update server addresses from the settings file beside the executable, which is read again
 * on every call.
 */
#include "update/update_server.h"

#include "settings/settings_file.h"

namespace velmora::update {

std::string updateServerBase(Platform& platform) {
    return readUpdateServer(platform.folders.exeFolder());
}

std::string updateKey(Platform& platform) {
    return readUpdateKey(platform.folders.exeFolder());
}

std::string homePageUrl(Platform& platform) {
    // Read when used: an edited file counts at once.
    const std::string base = updateServerBase(platform);
    if (base.rfind("http://", 0) != 0 && base.rfind("https://", 0) != 0)
        return {};
    return base + kHomePagePath;
}

std::string updateServerUrl(Platform& platform, const std::string& name) {
    const std::string base = updateServerBase(platform);
    if (base.empty())
        return {};
    // Nothing is inserted between the parts, so a base ending in '/' would produce a doubled slash
    // before the server folder.
    return base + kServerFolder + name;
}

} // namespace velmora::update
