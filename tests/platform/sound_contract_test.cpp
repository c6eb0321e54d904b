// What every system's sound service does alike, against the sound service of
// the system the tests run on: with or without a device, the call comes back.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace velmora {
namespace {

std::string le16(std::uint16_t v) {
    return {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
}
std::string le32(std::uint32_t v) {
    return le16(static_cast<std::uint16_t>(v & 0xffff)) + le16(static_cast<std::uint16_t>(v >> 16));
}

// A tenth of a second of silence, 8 kHz, 16-bit mono.
std::string silence() {
    const std::string samples(1600, '\0');
    const std::string format = le16(1) + le16(1) + le32(8000) + le32(16000) + le16(2) + le16(16);
    const std::string chunks = "fmt " + le32(16) + format + "data" + le32(1600) + samples;
    return "RIFF" + le32(static_cast<std::uint32_t>(4 + chunks.size())) + "WAVE" + chunks;
}

class SoundContract : public ::testing::Test {
protected:
    Sound& sound = systemPlatform().sound;
};

// The system plays the image, or reports that it cannot; either way the call
// comes back and nothing is raised, for an image that is no wave too.
TEST_F(SoundContract, PlayingFromMemoryReturnsWithOrWithoutADevice) {
    EXPECT_NO_THROW(sound.playWave(silence()));
    EXPECT_NO_THROW(sound.playWave("not a wave"));
    EXPECT_NO_THROW(sound.playWave({}));
}

} // namespace
} // namespace velmora
