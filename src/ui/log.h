#pragma once

#include <QLoggingCategory>

namespace velmora {

// The program's own messages on standard error, category "velmora": what went
// wrong where the windows show only a short text or nothing at all (a player
// or recorder that did not start, a receiver request that failed, settings
// that could not be written). QT_LOGGING_RULES="velmora.warning=false"
// silences them.
Q_DECLARE_LOGGING_CATEGORY(lcVelmora)

// What the pages shown in the program's browser views write to their console,
// category "velmora.page": the receiver's own page scripts report errors of
// their own there at every load, which are no concern of the user's. Off
// unless asked for: QT_LOGGING_RULES="velmora.page=true".
Q_DECLARE_LOGGING_CATEGORY(lcPage)

} // namespace velmora
