#pragma once

// Copying a recording from the receiver to this computer through the
// program's HTTP client: into "<name>.ts.part", renamed to "<name>.ts" only
// when every announced byte has come. Standard library only.

#include "platform/files.h"

#include <cstdint>
#include <functional>
#include <string>

namespace velmora {

namespace http {
class Client;
}

struct RecordingCopyResult {
    enum class Outcome {
        Complete,   // all announced bytes written, the file has its name
        Incomplete, // the receiver ended early or announced no length: the .part file stays
        Cancelled,  // the user stopped it: the .part file stays
        Failed,     // no answer, an error answer, or the file could not be written (a full disk)
    };
    Outcome outcome = Outcome::Failed;
    std::string path;            // the file as it is left: "<name>.ts", or "<name>.ts.part"
    std::int64_t written = 0;    // bytes in the file
    std::int64_t announced = -1; // the answer's Content-Length; -1 when none came
    std::string message;         // what went wrong, for Incomplete and Failed
};

class RecordingCopy {
public:
    RecordingCopy(http::Client& client, Files& files);

    // Told after each piece read: bytes so far and the announced length (-1
    // when none).
    std::function<void(std::int64_t received, std::int64_t announced)> progress;

    // Copies `url` (the receiver's download address, credentials included)
    // into `folder` (with its trailing separator) as `name` + ".ts". An
    // existing file of that name is never replaced: the copy takes the first
    // free "name (2).ts", "name (3).ts", ...
    RecordingCopyResult copy(const std::string& url, const std::string& folder, const std::string& name);

    // Stops the copy that runs (from a window event while the client waits,
    // or from `progress`); the part copied stays as .part.
    void cancel();

private:
    http::Client& m_client;
    Files& m_files;
    bool m_cancelled = false;
    bool m_running = false;
};

} // namespace velmora
