#pragma once

// MPEG transport stream: a file prepared for serving as an endless live stream.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace velmora::sim {

constexpr std::size_t kTsPacket = 188;

class TsFile {
public:
    // Checks the packets and finds the program: the PMT through the PAT, the
    // video and audio streams and the PCR through the PMT, the loop period
    // through the timestamps. Throws std::runtime_error.
    explicit TsFile(std::string bytes);

    const std::string& bytes() const { return m_bytes; }
    std::size_t packetCount() const { return m_bytes.size() / kTsPacket; }
    int pmtPid() const { return m_pmt; }
    int videoPid() const { return m_video; }
    int audioPid() const { return m_audio; }
    int pcrPid() const { return m_pcr; }
    // Playing time of one pass, in 90 kHz ticks.
    std::uint64_t period() const { return m_period; }
    double bytesPerSecond() const;

    // A copy with PIDs renumbered by `pids` (old to new), PAT and PMT rewritten.
    TsFile remapped(const std::map<int, int>& pids) const;

private:
    std::string m_bytes;
    int m_pmt = -1;
    int m_video = -1;
    int m_audio = -1;
    int m_pcr = -1;
    std::uint64_t m_period = 0;
};

// Plays a file round and round: every pass shifts the clock references and
// timestamps by the period and the continuity counters run on, so that a
// player sees one unbroken stream.
class TsLoop {
public:
    explicit TsLoop(const TsFile& file);
    // Goes through up to `count` packets of the file and appends those whose
    // PID `accept` lets through. Returns the number of packets gone through.
    std::size_t next(std::string& out, std::size_t count, const std::function<bool(int)>& accept);

private:
    const TsFile& m_file;
    std::size_t m_index = 0;
    std::uint64_t m_pass = 0;
    std::uint8_t m_counter[8192];
    bool m_seen[8192];
};

// The MPEG-2 section CRC (polynomial 0x04c11db7, no reflection).
std::uint32_t mpegCrc32(const unsigned char* data, std::size_t size);

// PID of a packet.
int tsPid(const char* packet);

} // namespace velmora::sim
