/*
 * Runs the start-up update check: it deletes the program copy an earlier update left in upd,
 * ensures the upd and Record folders exist, then fetches the server's version text and classifies
 * it. Folder problems throw IoFailure, while a failed request is caught and returned as a Failure
 * result carrying the exception's message.
 */
#include "update/update_check.h"

#include "platform/program_files.h"
#include "update/update_server.h"

#include <exception>

namespace velmora::update {

namespace {

// An existing folder is accepted as it is; a failed creation throws IoFailure naming the path.
void ensureFolder(Files& files, const std::string& path) {
    if (!files.folderExists(path) && !files.createFolder(path))
        throw IoFailure("Unable to create the folder " + path);
}

} // namespace

UpdateCheckResult checkForUpdate(Platform& platform, http::Client& client,
                                 const std::string& programVersion) {
    Files& files = platform.files;
    const std::string exeFolder = platform.folders.exeFolder();
    const std::string leftover = program_files::updateDownload(exeFolder);
    if (files.fileExists(leftover))
        files.removeFile(leftover);
    ensureFolder(files, program_files::updateFolder(exeFolder));
    ensureFolder(files, program_files::recordFolder(exeFolder));

    UpdateCheckResult result;
    const std::string url = updateServerUrl(platform, "version.vrs");
    // No server set: the result keeps NoServer with both strings empty, and no request is made.
    if (url.empty())
        return result;
    try {
        // The body is limited to kTextBodyLimit; the comparison below is byte for byte, so "v3"
        // and "v3\n" differ.
        result.serverVersion = client.get(url, http::kTextBodyLimit);
        result.found = result.serverVersion == programVersion ? UpdateCheckResult::Found::SameVersion
                                                              : UpdateCheckResult::Found::NewVersion;
    } catch (const std::exception& e) {
        // Any std::exception from the request becomes Failure with its message, and serverVersion
        // stays empty.
        result = {UpdateCheckResult::Found::Failure, {}, e.what()};
    }
    return result;
}

} // namespace velmora::update
