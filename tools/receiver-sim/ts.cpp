/*
 * Loads an MPEG transport stream file, checks its 188-byte packets, and reads the PMT PID from the
 * PAT and the PCR, video and audio PIDs from the PMT. The loop period comes from the PES
 * timestamps on the PCR PID. remapped rewrites PIDs in packet headers, the PAT and the PMT,
 * recomputes the section CRCs and parses the result anew. TsLoop replays the file endlessly,
 * keeping continuity counters continuous across passes and shifting PCR, PTS and DTS by the pass
 * number times the period. Only a section that starts and ends inside one packet is read or
 * rewritten.
 */
#include "ts.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace velmora::sim {

namespace {

using Byte = unsigned char;

// PCR bases, PTS and DTS are 33-bit counts of a 90 kHz clock and wrap at 2^33.
constexpr std::uint64_t kTimestampMask = (std::uint64_t(1) << 33) - 1;

// Offset of the payload in a packet, or 188 when it has none.
std::size_t payloadOffset(const Byte* p) {
    // Adaptation-field control: bit 0 means a payload is present, bit 1 an adaptation field whose
    // length is in byte 4.
    int control = (p[3] >> 4) & 3;
    if (!(control & 1))
        return kTsPacket;
    std::size_t offset = 4;
    if (control & 2)
        offset += 1 + p[4];
    // A length byte reaching past the packet is capped at 188, which means no payload.
    return std::min(offset, kTsPacket);
}

bool startsUnit(const Byte* p) {
    return p[1] & 0x40;
}

// The section that starts in this packet: [begin, end) including the CRC.
bool sectionIn(Byte* p, Byte*& begin, Byte*& end) {
    std::size_t offset = payloadOffset(p);
    if (!startsUnit(p) || offset >= kTsPacket)
        return false;
    // The pointer field holds the number of bytes before the section starts.
    offset += 1 + p[offset]; // pointer field
    if (offset + 3 > kTsPacket)
        return false;
    std::size_t length = ((p[offset + 1] & 0x0f) << 8) | p[offset + 2];
    // 9 is the smallest length holding the five header bytes after the length field plus the
    // 4-byte CRC; a section running past this packet is rejected.
    if (offset + 3 + length > kTsPacket || length < 9)
        return false;
    begin = p + offset;
    end = begin + 3 + length;
    return true;
}

void writeCrc(Byte* begin, Byte* end) {
    // The CRC covers the whole section except its last four bytes and is stored big-endian; a
    // changed PID without it would make the table fail its check.
    std::uint32_t crc = mpegCrc32(begin, static_cast<std::size_t>(end - 4 - begin));
    end[-4] = static_cast<Byte>(crc >> 24);
    end[-3] = static_cast<Byte>(crc >> 16);
    end[-2] = static_cast<Byte>(crc >> 8);
    end[-1] = static_cast<Byte>(crc);
}

int pidAt(const Byte* b) {
    // The PID is 13 bits: the low 5 bits of the first byte and all of the second.
    return ((b[0] & 0x1f) << 8) | b[1];
}

void setPidAt(Byte* b, int pid) {
    b[0] = static_cast<Byte>((b[0] & 0xe0) | ((pid >> 8) & 0x1f));
    b[1] = static_cast<Byte>(pid & 0xff);
}

std::uint64_t readTimestamp(const Byte* b) {
    return (std::uint64_t(b[0] & 0x0e) << 29) | (std::uint64_t(b[1]) << 22) |
           (std::uint64_t(b[2] & 0xfe) << 14) | (std::uint64_t(b[3]) << 7) | (std::uint64_t(b[4]) >> 1);
}

void writeTimestamp(Byte* b, std::uint64_t ts) {
    ts &= kTimestampMask;
    // The top four bits of the first byte keep their prefix, and the three marker bits are set to
    // 1.
    b[0] = static_cast<Byte>((b[0] & 0xf0) | ((ts >> 29) & 0x0e) | 1);
    b[1] = static_cast<Byte>(ts >> 22);
    b[2] = static_cast<Byte>(((ts >> 14) & 0xfe) | 1);
    b[3] = static_cast<Byte>(ts >> 7);
    b[4] = static_cast<Byte>(((ts << 1) & 0xfe) | 1);
}

// The PES header's PTS and DTS fields in a packet that starts a PES packet.
int pesTimestamps(Byte* p, Byte*& pts) {
    std::size_t offset = payloadOffset(p);
    if (!startsUnit(p) || offset + 14 > kTsPacket)
        return 0;
    Byte* pes = p + offset;
    // PES packets start with the start code 00 00 01; the PTS/DTS flags are the top two bits of
    // byte 7.
    if (pes[0] != 0 || pes[1] != 0 || pes[2] != 1)
        return 0;
    int flags = pes[7] >> 6;
    pts = pes + 9;
    if (flags == 2)
        return 1;
    // Flags 3 mean a DTS follows the PTS five bytes later, so 19 bytes must fit.
    if (flags == 3 && offset + 19 <= kTsPacket)
        return 2;
    return 0;
}

// The program clock reference field of the adaptation field, or nullptr.
Byte* pcrField(Byte* p) {
    // The adaptation field needs its flags byte plus six PCR bytes (length at least 7) and the PCR
    // flag 0x10 set.
    if (!((p[3] >> 4) & 2) || p[4] < 7 || !(p[5] & 0x10))
        return nullptr;
    return p + 6;
}

} // namespace

// MSB-first CRC-32 with polynomial 0x04C11DB7, all-ones start and no final inversion, as PSI
// sections carry it.
std::uint32_t mpegCrc32(const unsigned char* data, std::size_t size) {
    std::uint32_t crc = 0xffffffff;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= std::uint32_t(data[i]) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000) ? (crc << 1) ^ 0x04c11db7 : crc << 1;
    }
    return crc;
}

int tsPid(const char* packet) {
    return pidAt(reinterpret_cast<const Byte*>(packet) + 1);
}

TsFile::TsFile(std::string bytes)
    : m_bytes(std::move(bytes)) {
    if (m_bytes.empty() || m_bytes.size() % kTsPacket != 0)
        throw std::runtime_error("not a transport stream: the size is not a multiple of 188 bytes");
    // Every packet must start with the sync byte 0x47, or the file is refused.
    Byte* data = reinterpret_cast<Byte*>(m_bytes.data());
    for (std::size_t i = 0; i < packetCount(); ++i)
        if (data[i * kTsPacket] != 0x47)
            throw std::runtime_error("not a transport stream: packet " + std::to_string(i) +
                                     " has no sync byte");

    for (std::size_t i = 0; i < packetCount() && m_pmt < 0; ++i) {
        Byte* p = data + i * kTsPacket;
        Byte *begin, *end;
        if (tsPid(reinterpret_cast<char*>(p)) != 0 || !sectionIn(p, begin, end) || begin[0] != 0)
            continue;
        // PAT entries are four bytes after the 8-byte header, stopping before the CRC; program 0
        // names the network PID and is skipped, so the first real program's PMT is used.
        for (Byte* e = begin + 8; e + 4 <= end - 4; e += 4)
            if (((e[0] << 8) | e[1]) != 0) {
                m_pmt = pidAt(e + 2);
                break;
            }
    }
    for (std::size_t i = 0; i < packetCount() && m_pcr < 0 && m_pmt >= 0; ++i) {
        Byte* p = data + i * kTsPacket;
        Byte *begin, *end;
        if (tsPid(reinterpret_cast<char*>(p)) != m_pmt || !sectionIn(p, begin, end) || begin[0] != 2)
            continue;
        // The PCR PID sits in the PMT's first two bytes after the header; program descriptors are
        // skipped by their 12-bit length.
        m_pcr = pidAt(begin + 8);
        std::size_t infoLength = ((begin[10] & 0x0f) << 8) | begin[11];
        for (Byte* e = begin + 12 + infoLength; e + 5 <= end - 4;) {
            int type = e[0];
            int pid = pidAt(e + 1);
            // Stream types 0x01, 0x02, 0x1b and 0x24 are MPEG-1/2, H.264 and HEVC video; 0x03,
            // 0x04, 0x0f and 0x11 are MPEG and AAC audio. The first of each wins; either may stay
            // -1 without an error.
            if ((type == 0x01 || type == 0x02 || type == 0x1b || type == 0x24) && m_video < 0)
                m_video = pid;
            if ((type == 0x03 || type == 0x04 || type == 0x0f || type == 0x11) && m_audio < 0)
                m_audio = pid;
            e += 5 + (((e[3] & 0x0f) << 8) | e[4]);
        }
    }
    if (m_pmt < 0 || m_pcr < 0)
        throw std::runtime_error("transport stream without a program table");

    std::vector<std::uint64_t> stamps;
    for (std::size_t i = 0; i < packetCount(); ++i) {
        Byte* p = data + i * kTsPacket;
        Byte* pts;
        if (tsPid(reinterpret_cast<char*>(p)) == m_pcr && pesTimestamps(p, pts))
            stamps.push_back(readTimestamp(pts));
    }
    std::sort(stamps.begin(), stamps.end());
    if (stamps.size() < 2 || stamps.back() == stamps.front())
        throw std::runtime_error("transport stream without timestamps to loop on");
    // One average gap is added so the first stamp of the next pass follows the last one evenly:
    // stamps 0, 3600 and 7200 give span 7200 plus 3600, a period of 10800 (0.12 s).
    std::uint64_t span = stamps.back() - stamps.front();
    m_period = span + span / (stamps.size() - 1);
}

double TsFile::bytesPerSecond() const {
    // The period is in 90 kHz ticks: 1,880,000 bytes over 180000 ticks (2 s) give 940,000 bytes
    // per second.
    return static_cast<double>(m_bytes.size()) * 90000.0 / static_cast<double>(m_period);
}

// PIDs missing from the map keep their value. The PMT is found by its old PID because the copy is
// still unchanged when each packet is tested; the new TsFile parses its own PIDs again.
TsFile TsFile::remapped(const std::map<int, int>& pids) const {
    auto map = [&](int pid) {
        auto it = pids.find(pid);
        return it == pids.end() ? pid : it->second;
    };
    std::string bytes = m_bytes;
    Byte* data = reinterpret_cast<Byte*>(bytes.data());
    for (std::size_t i = 0; i < packetCount(); ++i) {
        Byte* p = data + i * kTsPacket;
        int pid = pidAt(p + 1);
        Byte *begin, *end;
        if (pid == 0 && sectionIn(p, begin, end) && begin[0] == 0) {
            for (Byte* e = begin + 8; e + 4 <= end - 4; e += 4)
                if (((e[0] << 8) | e[1]) != 0)
                    setPidAt(e + 2, map(pidAt(e + 2)));
            writeCrc(begin, end);
        } else if (pid == m_pmt && sectionIn(p, begin, end) && begin[0] == 2) {
            setPidAt(begin + 8, map(pidAt(begin + 8)));
            std::size_t infoLength = ((begin[10] & 0x0f) << 8) | begin[11];
            for (Byte* e = begin + 12 + infoLength; e + 5 <= end - 4; e += 5 + (((e[3] & 0x0f) << 8) | e[4]))
                setPidAt(e + 1, map(pidAt(e + 1)));
            writeCrc(begin, end);
        }
        setPidAt(p + 1, map(pid));
    }
    return TsFile(std::move(bytes));
}

TsLoop::TsLoop(const TsFile& file)
    : m_file(file) {
    // Both arrays start zeroed, so no PID counts as seen.
    std::memset(m_counter, 0, sizeof m_counter);
    std::memset(m_seen, 0, sizeof m_seen);
}

// `count` counts packets read from the file, not packets appended: rejected ones use up the count
// too, so the result always equals `count`.
std::size_t TsLoop::next(std::string& out, std::size_t count, const std::function<bool(int)>& accept) {
    const std::string& bytes = m_file.bytes();
    std::size_t done = 0;
    for (; done < count; ++done) {
        // Reaching the end starts the next pass, and each pass shifts timestamps one period
        // further.
        if (m_index == m_file.packetCount()) {
            m_index = 0;
            ++m_pass;
        }
        const char* source = bytes.data() + m_index++ * kTsPacket;
        int pid = tsPid(source);
        if (!accept(pid))
            continue;
        std::size_t at = out.size();
        out.append(source, kTsPacket);
        Byte* p = reinterpret_cast<Byte*>(out.data() + at);
        // Only packets with a payload advance the counter. The first one sent on a PID keeps its
        // own counter and each later one adds 1 modulo 16, so filtering and looping leave no gaps.
        if ((p[3] >> 4) & 1) {
            // Payload packets count on from the last one sent on this PID.
            std::uint8_t counter =
                m_seen[pid] ? static_cast<std::uint8_t>((m_counter[pid] + 1) & 0x0f) : p[3] & 0x0f;
            m_seen[pid] = true;
            m_counter[pid] = counter;
            p[3] = static_cast<Byte>((p[3] & 0xf0) | counter);
        }
        // The first pass goes out with the file's own timestamps.
        if (m_pass == 0)
            continue;
        // A period of 10800 on pass 2 gives a shift of 21600, so PTS 3600 goes out as 25200.
        std::uint64_t shift = m_pass * m_file.period();
        if (Byte* pcr = pcrField(p)) {
            std::uint64_t base = (std::uint64_t(pcr[0]) << 25) | (std::uint64_t(pcr[1]) << 17) |
                                 (std::uint64_t(pcr[2]) << 9) | (std::uint64_t(pcr[3]) << 1) | (pcr[4] >> 7);
            base = (base + shift) & kTimestampMask;
            pcr[0] = static_cast<Byte>(base >> 25);
            pcr[1] = static_cast<Byte>(base >> 17);
            pcr[2] = static_cast<Byte>(base >> 9);
            pcr[3] = static_cast<Byte>(base >> 1);
            pcr[4] = static_cast<Byte>((pcr[4] & 0x7f) | ((base & 1) << 7));
        }
        Byte* pts;
        int stamps = pesTimestamps(p, pts);
        for (int s = 0; s < stamps; ++s)
            writeTimestamp(pts + 5 * s, readTimestamp(pts + 5 * s) + shift);
    }
    return done;
}

} // namespace velmora::sim
