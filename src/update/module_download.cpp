/*
 * Maps the player and recorder modules to their installer files on the update server, picks which
 * module to offer, downloads a signed installer into the program folder, and opens the installer
 * or a new program instance through the platform launcher. An unknown module has no installer
 * name, so its address is nullopt and downloadModule only fetches it into memory.
 */
#include "update/module_download.h"

#include "http/memory_destination.h"
#include "platform/failure.h"
#include "update/player_detection.h"
#include "update/signed_download.h"
#include "update/update_server.h"

namespace velmora::update {

namespace {

constexpr const char* kPlayerInstaller = "vlc-1.0.5-win32.exe";
constexpr const char* kRecorderInstaller = "wget-1.11.4-1-setup.exe";
// The versions the installers' signatures name.
constexpr const char* kPlayerInstallerVersion = "1.0.5";
constexpr const char* kRecorderInstallerVersion = "1.11.4-1";

} // namespace

std::string installerName(const std::string& module) {
    if (module == kPlayerModule)
        return kPlayerInstaller;
    if (module == kRecorderModule)
        return kRecorderInstaller;
    return {};
}

std::optional<std::string> installerAddress(Platform& platform, const std::string& module) {
    const std::string name = installerName(module);
    if (name.empty())
        return std::nullopt;
    return updateServerUrl(platform, name);
}

std::string moduleToOffer(Platform& platform, bool recorderMissing) {
    // The recorder is offered only when it is missing and the player is installed; otherwise the
    // player.
    return recorderMissing && playerInstalled(platform) ? kRecorderModule : kPlayerModule;
}

std::string downloadModule(Platform& platform, http::Client& client, const std::string& address,
                           const std::string& module) {
    const std::string exeFolder = platform.folders.exeFolder();
    const std::string name = installerName(module);
    if (address.empty())
        throw Failure("No update server is set (\"Update Server\" in config.ini)");
    if (name.empty()) {
        // Not a module of ours: fetched, but nothing is saved or opened.
        http::MemoryDestination discarded;
        client.get(address, discarded, http::kTextBodyLimit);
        return {};
    }
    // Downloaded beside its final name; only a verified installer takes that name.
    const std::string target = exeFolder + name;
    const std::string partial = target + ".part";
    const bool player = module == kPlayerModule;
    // The signature check gets the update key, the module's role and the installer's version.
    const std::string bytes =
        downloadSigned(client, platform.files, address, partial, updateKey(platform),
                       player ? UpdateRole::PlayerInstaller : UpdateRole::RecorderInstaller,
                       player ? kPlayerInstallerVersion : kRecorderInstallerVersion);
    // The checked bytes are the ones saved, whatever became of the partial file.
    platform.files.removeFile(partial);
    try {
        // An IoFailure while saving is thrown again with the target path, so its message names the
        // file.
        platform.files.replaceFile(target, bytes, std::string(), false);
    } catch (const IoFailure&) {
        throw IoFailure("Unable to save " + target);
    }
    return target;
}

void openInstaller(Platform& platform, const std::string& installer) {
    // An empty path, as downloadModule returns for an unknown module, opens nothing.
    if (!installer.empty())
        platform.launcher.shellOpen(installer);
}

void restartProgram(Platform& platform) {
    // Starts a new instance from the program's own path; this instance keeps running.
    platform.launcher.startInstance(platform.folders.exePath());
}

} // namespace velmora::update
