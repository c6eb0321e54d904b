#pragma once

#include "http/client.h"
#include "platform/platform.h"

#include <string>

namespace velmora::update {

// What the update check found.
struct UpdateCheckResult {
    enum class Found {
        NoServer,    // no update server is set: nothing was asked
        SameVersion, // the server offers the running version
        NewVersion,  // the server offers another version
        Failure,     // the request failed
    };
    Found found = Found::NoServer;
    // The server's version as received, its exact bytes (SameVersion, NewVersion).
    std::string serverVersion;
    // Why the request failed (Failure).
    std::string failure;
};

// The update check of the start-up: removes the copy left in "upd" by an
// earlier replacement, makes sure "upd" and "Record" exist beside the
// executable (throws IoFailure when one cannot be created), then asks the
// update server for its version through `client`. A version that differs in
// any byte from `programVersion`, a line break or a letter case included, is a
// new one.
UpdateCheckResult checkForUpdate(Platform& platform, http::Client& client, const std::string& programVersion);

} // namespace velmora::update
