#pragma once

#include "http/client.h"
#include "platform/platform.h"

#include <QString>

namespace velmora::update {

// The update server's description of its version ("features.fts", in the
// Arabic Windows code page) as text, with its line breaks as '\n' and one more
// line break after it. Empty when no update server is set.
QString fetchFeatures(Platform& platform, http::Client& client);

// Puts the update server's version of the program in place of the one beside
// the executable and starts the program again: downloads it into "upd" and
// checks its signature (made for the program and `serverVersion`, the
// server's version text), puts exactly the checked bytes in the program's
// place in one step, keeping the old program as the backup for the new one's
// start-up to remove, starts the running program's file again and gives it
// time to start. Throws a Failure that says why when the program was left as
// it was.
void replaceProgram(Platform& platform, http::Client& client, const std::string& serverVersion);

// Deletes the backup a replacement may have left beside the executable.
void removeBackup(Platform& platform);

} // namespace velmora::update
