#pragma once

#include <string_view>

namespace velmora::update {

// The wave played when an update is available ("Sound3": RIFF/WAVE, 22050 Hz,
// mono, 16 bits), compiled into the program.
std::string_view chimeWave();

} // namespace velmora::update
