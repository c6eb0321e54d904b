#include "update/update_check.h"

#include "ui/dialogs.h"
#include "update/chime.h"
#include "update/program_update_window.h"
#include "update/update_server.h"

namespace velmora {

namespace {

void ensureFolder(Files& files, const std::string& path) {
    if (!files.folderExists(path) && !files.createFolder(path))
        throw IoFailure("Unable to create the folder " + path);
}

} // namespace

void checkForUpdate(Platform& platform, http::Client& mainClient, const QString& currentVersion,
                    ProgramUpdateWindow& programUpdateWindow) {
    Files& files = platform.files;
    const std::string exeFolder = platform.folders.exeFolder();
    const std::string leftover = exeFolder + "upd/" + update::kProgramName;
    if (files.fileExists(leftover))
        files.removeFile(leftover);
    ensureFolder(files, exeFolder + "upd");
    ensureFolder(files, exeFolder + "Record");

    const std::string url = update::updateServerUrl(platform, "version.vrs");
    if (url.empty())
        return;
    try {
        programUpdateWindow.setServerVersion(mainClient.get(url));
        // Any difference counts, a line break or a letter case included.
        const bool differs = ui::toBytes(currentVersion) != programUpdateWindow.serverVersion();
        if (differs)
            platform.sound.playWave(update::chimeWave());
        if (differs)
            ui::Dialogs::showModal(programUpdateWindow);
    } catch (const std::exception& e) {
        ui::Dialogs::message(QStringLiteral("ERROR: ") + QString::fromLocal8Bit(e.what()));
    }
}

} // namespace velmora
