#include "platform/linux/linux_platform.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace velmora {
namespace {

using linuxos::LinuxSound;
using linuxos::parseWave;
using linuxos::WaveFormat;

std::string le16(std::uint16_t v) {
    return {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
}
std::string le32(std::uint32_t v) {
    return le16(static_cast<std::uint16_t>(v & 0xffff)) + le16(static_cast<std::uint16_t>(v >> 16));
}
std::string chunk(const std::string& id, const std::string& body, std::uint32_t declared = UINT32_MAX) {
    std::string c =
        id + le32(declared == UINT32_MAX ? static_cast<std::uint32_t>(body.size()) : declared) + body;
    if (body.size() % 2 == 1 && declared == UINT32_MAX)
        c += '\0';
    return c;
}
std::string fmt(std::uint16_t tag, int channels, int rate, int bits) {
    const int align = channels * bits / 8;
    return le16(tag) + le16(static_cast<std::uint16_t>(channels)) + le32(rate) + le32(rate * align) +
           le16(static_cast<std::uint16_t>(align)) + le16(static_cast<std::uint16_t>(bits));
}
std::string riff(const std::string& chunks) {
    return "RIFF" + le32(static_cast<std::uint32_t>(4 + chunks.size())) + "WAVE" + chunks;
}

TEST(Wave, ParsesPcmImagesAndRefusesTheRest) {
    const std::string samples(8000, '\x10');
    const std::string extensible =
        fmt(0xFFFE, 2, 44100, 16) + le16(22) + le16(16) + le32(3) + le16(1) +
        std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    struct Case {
        const char* name;
        std::string image;
        bool ok;
        int channels = 0, rate = 0, bits = 0;
        std::size_t bytes = 0;
    };
    const Case cases[] = {
        {"16-bit mono", riff(chunk("fmt ", fmt(1, 1, 8000, 16)) + chunk("data", samples)), true, 1, 8000, 16,
         8000},
        {"other chunks and an odd-sized one first",
         riff(chunk("LIST", "abc") + chunk("fmt ", fmt(1, 2, 22050, 8)) + chunk("data", samples)), true, 2,
         22050, 8, 8000},
        {"extensible PCM", riff(chunk("fmt ", extensible) + chunk("data", samples)), true, 2, 44100, 16,
         8000},
        {"data longer than the image is cut at its end",
         riff(chunk("fmt ", fmt(1, 1, 8000, 16)) + chunk("data", samples, 1000000)), true, 1, 8000, 16, 8000},
        {"float samples", riff(chunk("fmt ", fmt(3, 1, 8000, 32)) + chunk("data", samples)), false},
        {"12-bit samples", riff(chunk("fmt ", fmt(1, 1, 8000, 12)) + chunk("data", samples)), false},
        {"no channels", riff(chunk("fmt ", fmt(1, 0, 8000, 16)) + chunk("data", samples)), false},
        {"no format", riff(chunk("data", samples)), false},
        {"no data", riff(chunk("fmt ", fmt(1, 1, 8000, 16))), false},
        {"short format", riff(chunk("fmt ", "\x01\x00")), false},
        {"not RIFF", "RIFX" + riff("").substr(4), false},
        {"empty", "", false},
        {"chunk size past the end", riff(chunk("fmt ", fmt(1, 1, 8000, 16), 0xFFFFFFF0u)), false},
    };
    for (const auto& c : cases) {
        WaveFormat wave;
        ASSERT_EQ(parseWave(c.image, wave), c.ok) << c.name;
        if (!c.ok)
            continue;
        EXPECT_EQ(wave.channels, c.channels) << c.name;
        EXPECT_EQ(wave.sampleRate, c.rate) << c.name;
        EXPECT_EQ(wave.bitsPerSample, c.bits) << c.name;
        EXPECT_EQ(wave.samples.size(), c.bytes) << c.name;
    }
}

TEST(Wave, PlayingReturnsOnADeviceThatTakesEverythingAndOnOneThatIsMissing) {
    const std::string image =
        riff(chunk("fmt ", fmt(1, 1, 8000, 16)) + chunk("data", std::string(1600, '\0')));
    EXPECT_NO_THROW(LinuxSound("null").playWave(image));
    EXPECT_NO_THROW(LinuxSound("velmora_no_such_device").playWave(image));
}

} // namespace
} // namespace velmora
