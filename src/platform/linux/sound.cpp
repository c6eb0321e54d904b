/*
 * Plays a RIFF/WAVE image from memory through ALSA. parseWave walks the RIFF chunks for the PCM
 * format and the sample bytes, and accepts only widths that alsaFormat maps. playWave then opens
 * the device without blocking, sets its parameters and writes frames in a loop bounded by the
 * sound's length plus two seconds, so a stalled device cannot hold the caller long.
 */
#include "platform/linux/linux_platform.h"

#include <alsa/asoundlib.h>

#include <chrono>
#include <cstdint>
#include <thread>

namespace velmora::linuxos {

namespace {

// Little-endian value of the four bytes at `at`: bytes 10 00 00 00 give 16. The caller keeps `at +
// 3` inside `s`.
std::uint32_t le32(std::string_view s, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3])) << 24;
}

// The two-byte counterpart of le32, with the same range rule.
std::uint16_t le16(std::string_view s, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) |
                                      static_cast<unsigned char>(s[at + 1]) << 8);
}

// ALSA reports its own failures on standard error; a missing device is not ours to report.
void silentErrors(const char*, int, const char*, int, const char*, ...) {}

// 8-bit WAVE samples are unsigned and wider ones signed little-endian, with 24-bit packed in three
// bytes. Any other width gives UNKNOWN, which parseWave rejects.
snd_pcm_format_t alsaFormat(int bits) {
    switch (bits) {
    case 8:
        return SND_PCM_FORMAT_U8;
    case 16:
        return SND_PCM_FORMAT_S16_LE;
    case 24:
        return SND_PCM_FORMAT_S24_3LE;
    case 32:
        return SND_PCM_FORMAT_S32_LE;
    default:
        return SND_PCM_FORMAT_UNKNOWN;
    }
}

} // namespace

// True only when both a PCM "fmt " chunk and a "data" chunk were found and the values are in
// range. On false, `format` may be partly filled.
bool parseWave(std::string_view image, WaveFormat& format) {
    if (image.size() < 12 || image.substr(0, 4) != "RIFF" || image.substr(8, 4) != "WAVE")
        return false;
    bool haveFormat = false;
    bool haveData = false;
    std::size_t at = 12;
    // Each chunk has an 8-byte header (id, then size), and the walk stops as soon as both chunks
    // are found.
    while (at + 8 <= image.size() && !(haveFormat && haveData)) {
        const std::string_view id = image.substr(at, 4);
        // Held as 64 bits so that body + size below cannot wrap.
        const std::uint64_t size = le32(image, at + 4);
        const std::size_t body = at + 8;
        const std::size_t available = image.size() - body;
        if (id == "fmt ") {
            if (size < 16 || available < 16)
                return false;
            const std::uint16_t tag = le16(image, body);
            bool pcm = tag == 1;
            if (tag == 0xFFFE && size >= 40 && available >= 40)
                pcm = le16(image, body + 24) == 1; // extensible format, PCM sub-format
            if (!pcm)
                return false;
            format.channels = le16(image, body + 2);
            format.sampleRate = static_cast<int>(le32(image, body + 4));
            format.bitsPerSample = le16(image, body + 14);
            haveFormat = true;
        } else if (id == "data") {
            format.samples =
                image.substr(body, static_cast<std::size_t>(std::min<std::uint64_t>(size, available)));
            haveData = true;
        }
        // A chunk that reaches or passes the end is the last one. A truncated "data" chunk was
        // already clipped to the bytes that exist.
        if (size >= available)
            break;
        // Chunks are padded to an even length: a 3-byte chunk at 12 puts the next one at 12 + 8 +
        // 3 + 1 = 24.
        at = body + static_cast<std::size_t>(size) + (size & 1);
    }
    if (!haveFormat || !haveData)
        return false;
    // Channels from 1 to 32 and rates from 1 to 768000 are accepted.
    if (format.channels < 1 || format.channels > 32 || format.sampleRate < 1 || format.sampleRate > 768000)
        return false;
    return alsaFormat(format.bitsPerSample) != SND_PCM_FORMAT_UNKNOWN;
}

void LinuxSound::playWave(std::string_view waveImage) {
    WaveFormat wave;
    if (!parseWave(waveImage, wave))
        return;
    // Stereo 16-bit gives 2 * 2 = 4 bytes per frame. The width is never below 8 here, so
    // frameBytes is never 0.
    const std::size_t frameBytes = static_cast<std::size_t>(wave.channels) * (wave.bitsPerSample / 8);
    const std::size_t frames = wave.samples.size() / frameBytes;
    if (frames == 0)
        return;

    // The handler applies to all of ALSA in this process, not only this device.
    snd_lib_error_set_handler(&silentErrors);
    snd_pcm_t* pcm = nullptr;
    // Opened without blocking, so that a busy or missing device never holds us up.
    if (snd_pcm_open(&pcm, m_device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
        return;
    // Resampling is allowed where the device lacks the rate, and the latency is 500000 µs, half a
    // second.
    if (snd_pcm_set_params(pcm, alsaFormat(wave.bitsPerSample), SND_PCM_ACCESS_RW_INTERLEAVED,
                           static_cast<unsigned>(wave.channels), static_cast<unsigned>(wave.sampleRate), 1,
                           500000) < 0) {
        snd_pcm_close(pcm);
        return;
    }

    using namespace std::chrono;
    // 44100 frames at 44100 Hz give 1000 ms, so the deadline is 3 s away.
    const auto duration = milliseconds(static_cast<long long>(frames) * 1000 / wave.sampleRate);
    const auto deadline = steady_clock::now() + duration + seconds(2);

    const char* data = wave.samples.data();
    std::size_t left = frames;
    while (left > 0 && steady_clock::now() < deadline) {
        const snd_pcm_sframes_t written = snd_pcm_writei(pcm, data, left);
        // The device's buffer is full: wait up to 100 ms for room, then try again.
        if (written == -EAGAIN) {
            snd_pcm_wait(pcm, 100);
            continue;
        }
        if (written < 0) {
            // Underruns and suspends are recovered quietly; anything unrecoverable ends playback.
            if (snd_pcm_recover(pcm, static_cast<int>(written), 1) < 0)
                break;
            continue;
        }
        data += static_cast<std::size_t>(written) * frameBytes;
        left -= static_cast<std::size_t>(written);
    }
    // Only a fully written sound is drained. One cut short by the deadline or an error is dropped
    // by the close.
    if (left == 0) {
        // Without blocking, the drain goes on by itself; wait for it within bounds.
        snd_pcm_drain(pcm);
        while (snd_pcm_state(pcm) == SND_PCM_STATE_DRAINING && steady_clock::now() < deadline)
            std::this_thread::sleep_for(milliseconds(10));
    }
    snd_pcm_close(pcm);
}

} // namespace velmora::linuxos
