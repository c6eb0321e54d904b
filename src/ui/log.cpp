#include "ui/log.h"

namespace velmora {

Q_LOGGING_CATEGORY(lcVelmora, "velmora")

} // namespace velmora
