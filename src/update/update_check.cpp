#include "update/update_check.h"

#include "ui/dialogs.h"
#include "update/chime.h"
#include "update/unit7.h"
#include "update/update_server.h"

namespace velmora {

namespace {

void ensureFolder(Files& files, const std::string& path) {
    if (!files.folderExists(path) && !files.createFolder(path))
        throw IoFailure("Unable to create the folder " + path);
}

} // namespace

void updateCheck(Platform& platform, http::Client& mainClient, const QString& currentVersion, TForm7& form7) {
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
        form7.setServerVersion(mainClient.get(url));
        // Any difference counts, a line break or a letter case included.
        const bool differs = ui::toBytes(currentVersion) != form7.serverVersion();
        if (differs)
            platform.sound.playWave(update::sound3Wave());
        if (differs)
            ui::Dialogs::showModal(form7);
    } catch (const std::exception& e) {
        ui::Dialogs::message(QStringLiteral("ERROR: ") + QString::fromLocal8Bit(e.what()));
    }
}

} // namespace velmora
