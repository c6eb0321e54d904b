#include "update/update_server.h"

#include "settings/settings_file.h"

namespace velmora::update {

namespace {

std::string setting(Platform& platform, const char* key) {
    std::string value = readSetting(platform.folders.exeFolder(), key);
    const auto first = value.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = value.find_last_not_of(" \t");
    return value.substr(first, last - first + 1);
}

} // namespace

std::string updateServerBase(Platform& platform) {
    std::string base = setting(platform, "Update Server");
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base;
}

std::string updateKey(Platform& platform) {
    return setting(platform, "Update Key");
}

std::string updateServerUrl(Platform& platform, const std::string& name) {
    const std::string base = updateServerBase(platform);
    if (base.empty())
        return {};
    return base + kServerFolder + name;
}

} // namespace velmora::update
