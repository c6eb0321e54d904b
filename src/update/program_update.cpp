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

// Puts the checked bytes in the program's place in one step: the program's
// name names the old program or the new one, whole, at every moment, also
// after a crash or a full disk. The old program stays as the backup until
// the new one has started (its start-up removes the backup).
void installNewProgram(Files& files, const std::string& exeFolder, const std::string& bytes) {
    const std::string program = exeFolder + program_files::executableName();
    try {
        files.replaceFile(program, bytes, backupPath(exeFolder), true);
    } catch (const IoFailure&) {
        throw Failure("The new version could not be put in place in " + exeFolder +
                      "; the program was left as it was");
    }
}

} // namespace

QString fetchFeatures(Platform& platform, http::Client& client) {
    const std::string url = updateServerUrl(platform, "features.fts");
    if (url.empty())
        return {};
    return lineBreaksAsLf(fromWindows1256(client.get(url, http::kTextBodyLimit))) + QLatin1Char('\n');
}

void replaceProgram(Platform& platform, http::Client& client, const std::string& serverVersion) {
    const std::string exeFolder = platform.folders.exeFolder();
    // Taken before the replacement renames the running program's file.
    const std::string runningProgram = platform.folders.exePath();
    const std::string url = updateServerUrl(platform, kProgramServerName);
    if (url.empty())
        throw Failure("No update server is set (\"Update Server\" in config.ini)");

    const std::string bytes =
        downloadSigned(client, platform.files, url, program_files::updateDownload(exeFolder),
                       updateKey(platform), UpdateRole::Program, serverVersion);
    // The connection is not needed any more, whatever happens to the program.
    client.disconnect();
    installNewProgram(platform.files, exeFolder, bytes);

    platform.launcher.startInstance(runningProgram);
    platform.clock.sleepMs(1500);
}

void removeBackup(Platform& platform) {
    const std::string backup = backupPath(platform.folders.exeFolder());
    if (platform.files.fileExists(backup))
        platform.files.removeFile(backup);
}

} // namespace velmora::update
