#pragma once

// Files built into the simulator: the zap page's style sheet and scripts and
// the test-picture stream.

#include "platform/embedded_file.h"

namespace velmora::sim {

using velmora::contents;
using velmora::EmbeddedFile;

// "zap.css", "js/zap.js", "test-pattern.ts", ...; nullptr when no file of that
// name is built in.
const EmbeddedFile* embeddedFile(std::string_view name);

} // namespace velmora::sim
