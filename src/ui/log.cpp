#include "ui/log.h"

namespace velmora {

Q_LOGGING_CATEGORY(lcVelmora, "velmora")
// Every severity off by default (fatal is the highest threshold there is).
Q_LOGGING_CATEGORY(lcPage, "velmora.page", QtFatalMsg)

} // namespace velmora
