#pragma once

#include <string_view>

namespace velmora {

// Plays a RIFF/WAVE image from memory and returns when it has ended. Without a
// sound device it returns at once.
class Sound {
public:
    virtual ~Sound() = default;
    virtual void playWave(std::string_view waveImage) = 0;
};

} // namespace velmora
