#include "update/program_update.h"

#include "platform/failure.h"
#include "platform/program_files.h"
#include "update/cp1256.h"
#include "update/signed_download.h"
#include "update/update_server.h"

#include <QString>

namespace velmora::update {

namespace {

QString lineBreaksAsLf(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

std::string backupPath(const std::string& exeFolder) {
    return program_files::backup(exeFolder);
}

// Moves the download in "upd" into the program's place, the old program kept
// as the backup meanwhile.
void installNewProgram(Files& files, const std::string& exeFolder) {
    const std::string program = exeFolder + program_files::executableName();
    const std::string backup = backupPath(exeFolder);
    const std::string download = program_files::updateDownload(exeFolder);

    const bool renamed = files.renameFile(program, backup);
    // The copy leaves the download in "upd" (deleted by the next update check);
    // the move is the fallback when the copy cannot be made.
    bool installed = files.copyFile(download, program);
    if (!installed)
        installed = files.moveFile(download, program);
    if (!installed) {
        // Never leave the folder without a working program: put the old one back.
        if (renamed) {
            files.removeFile(program);
            files.renameFile(backup, program);
        }
        throw Failure("The new version could not be put in place in " + exeFolder +
                      "; the program was left as it was");
    }
    files.makeExecutable(program);
    if (files.fileExists(backup))
        files.removeFile(backup);
}

} // namespace

QString fetchFeatures(Platform& platform, http::Client& client) {
    const std::string url = updateServerUrl(platform, "features.fts");
    if (url.empty())
        return {};
    return lineBreaksAsLf(fromWindows1256(client.get(url, http::kTextBodyLimit))) + QLatin1Char('\n');
}

void replaceProgram(Platform& platform, http::Client& client) {
    const std::string exeFolder = platform.folders.exeFolder();
    // Taken before the replacement renames the running program's file.
    const std::string runningProgram = platform.folders.exePath();
    const std::string url = updateServerUrl(platform, kProgramServerName);
    if (url.empty())
        throw Failure("No update server is set (\"Update Server\" in config.ini)");

    downloadSigned(client, platform.files, url, program_files::updateDownload(exeFolder),
                   updateKey(platform));
    // The connection is not needed any more, whatever happens to the program.
    client.disconnect();
    installNewProgram(platform.files, exeFolder);

    platform.launcher.startInstance(runningProgram);
    platform.clock.sleepMs(1500);
}

void removeBackup(Platform& platform) {
    const std::string backup = backupPath(platform.folders.exeFolder());
    if (platform.files.fileExists(backup))
        platform.files.removeFile(backup);
}

} // namespace velmora::update
