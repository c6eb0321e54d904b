#include "platform/standard_output.h"

namespace velmora {

// Standard output never translates anything here.
void useBinaryStandardOutput() {}

} // namespace velmora
