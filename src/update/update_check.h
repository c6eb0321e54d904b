#pragma once

#include "http/client.h"
#include "platform/platform.h"

#include <QString>

namespace velmora {

class ProgramUpdateWindow;

// The update check of the start-up: removes the copy left in "upd" by an
// earlier replacement, makes sure "upd" and "Record" exist beside the
// executable (throws IoFailure when one cannot be created), then asks the
// update server for its version through the main window's client. A version
// that differs in any byte from `currentVersion` plays the chime and shows the
// update window modally. A failure of the request shows "ERROR: " + its text.
// Without an update server only the folders are prepared.
void checkForUpdate(Platform& platform, http::Client& mainClient, const QString& currentVersion,
                    ProgramUpdateWindow& programUpdateWindow);

} // namespace velmora
