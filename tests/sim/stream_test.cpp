// The stream server and the looping transport stream.

#include "embedded.h"
#include "sim_fixture.h"
#include "ts.h"
#include "wait.h"

#include <functional>
#include <map>
#include <set>

using namespace simtest;
using velmora::sim::kTsPacket;

namespace {

// Exercises the simulator's stream port and the transport-stream file and loop behind it. Fixture
// tests open a raw socket, check that the reply starts with exactly kStreamHead, then read whole
// packets and compare the set of PIDs seen with the hex PIDs named in the path or in the playlist.
// A zap, a new playlist or a service change cuts a running stream, which the client sees as a
// close, and the "streams" count in the control state shows that idle streams end. The plain tests
// load the embedded test pattern, loop it, remap its PIDs and feed it broken input.
const std::string kStreamHead = "HTTP/1.1 200 OK\r\nServer: streamts (ts)\r\n\r\n";

// Walks the buffer in kTsPacket steps and collects each packet's PID; a trailing partial packet is
// skipped because the loop needs at + kTsPacket <= size.
std::set<int> pidsOf(const std::string& packets) {
    std::set<int> pids;
    for (std::size_t at = 0; at + kTsPacket <= packets.size(); at += kTsPacket)
        pids.insert(velmora::sim::tsPid(packets.data() + at));
    return pids;
}

// Fails unless the bytes are a whole number of packets and each packet begins with the MPEG-TS
// sync byte 0x47; the ASSERT stops at the first bad packet and reports its offset.
void expectPackets(const std::string& bytes) {
    ASSERT_EQ(bytes.size() % kTsPacket, 0u);
    for (std::size_t at = 0; at < bytes.size(); at += kTsPacket)
        ASSERT_EQ(static_cast<unsigned char>(bytes[at]), 0x47) << "packet at " << at;
}

// Opens the stream of `path` and checks the head.
std::unique_ptr<Socket> openStream(int port, const std::string& path) {
    // Sends an HTTP/1.0 request; the socket is returned even when the head does not match, so the
    // caller's later reads still run and report.
    auto socket = std::make_unique<Socket>(port);
    socket->send("GET " + path + " HTTP/1.0\r\nUser-Agent: test\r\n\r\n");
    EXPECT_EQ(socket->read(kStreamHead.size()), kStreamHead);
    return socket;
}

TEST_F(SimTest, StreamSendsPacketsOfTheNamedPids) {
    // PID 0 is the program association table; the test expects all four named PIDs, and no others,
    // among 300 packets.
    auto stream = openStream(sim->streamPort(), "/0,0064,00a2,0058");
    std::string packets = stream->read(300 * kTsPacket);
    ASSERT_EQ(packets.size(), 300 * kTsPacket);
    expectPackets(packets);
    EXPECT_EQ(pidsOf(packets), (std::set<int>{0x0000, 0x0064, 0x00a2, 0x0058}));

    // Only the PIDs asked for: no program table, no audio.
    auto picture = openStream(sim->streamPort(), "/0064,00a2");
    // A second connection runs alongside the first; leaving 0 and 0058 out of the path must keep
    // them out of what is sent.
    packets = picture->read(100 * kTsPacket);
    expectPackets(packets);
    EXPECT_EQ(pidsOf(packets), (std::set<int>{0x0064, 0x00a2}));
}

TEST_F(SimTest, StreamFollowsThePlaylistOfTheCurrentService) {
    // Switching the current service changes the PIDs that the playlist hands out.
    control("service=1:0:1:1c30:7e5:1:c00000:0:0:0:");
    std::string url = receiver("/video.m3u").body;
    std::string path = url.substr(url.find('/', 7));
    EXPECT_EQ(path, "/0,0068,00a8,005e");
    auto stream = openStream(sim->streamPort(), path);
    std::string packets = stream->read(300 * kTsPacket);
    expectPackets(packets);
    EXPECT_EQ(pidsOf(packets), (std::set<int>{0x0000, 0x0068, 0x00a8, 0x005e}));
}

TEST_F(SimTest, ZapOrNewPlaylistCutsTheRunningStream) {
    // Two requests that must each end a running stream: a zap to another service, and a fresh
    // playlist fetch.
    const std::string cutters[] = {
        get("/cgi-bin/zapTo?path=1:0:1:6d66:437:1:c00000:0:0:0:", "root:dreambox"),
        get("/video.m3u", "root:dreambox"),
    };
    for (const std::string& cutter : cutters) {
        SCOPED_TRACE(cutter);
        // The playlist is fetched again on each pass, so every pass opens a new stream for the
        // service that is current at that moment.
        std::string url = receiver("/video.m3u").body;
        auto stream = openStream(sim->streamPort(), url.substr(url.find('/', 7)));
        EXPECT_EQ(stream->read(10 * kTsPacket).size(), 10 * kTsPacket);
        // The cutting request goes to the receiver port, not to the stream port.
        roundTrip(sim->receiverPort(), cutter);
        bool closed = false;
        // readToEnd reports through closed whether the server closed the connection; what is left
        // must still be whole packets, so the cut falls on a packet boundary.
        std::string rest = stream->readToEnd(&closed);
        EXPECT_TRUE(closed);
        EXPECT_EQ(rest.size() % kTsPacket, 0u);
    }
}

// Number of streams the simulator is sending, once it has settled on
// `expected` (or after 10 s).
int runningStreams(const std::function<std::string()>& state, int expected) {
    // -1 stands for a missing "streams" key, so a state without the key never matches the
    // non-negative count that a caller expects.
    int running = -1;
    velmora::testing::pollUntil(
        [&] {
            const std::string json = state();
            const std::size_t at = json.find("\"streams\":");
            // The key "streams": is 10 characters long; stoi parses the digits that follow it and
            // stops at the next comma or brace.
            running = at == std::string::npos ? -1 : std::stoi(json.substr(at + 10));
            return running == expected;
        },
        std::chrono::seconds(10), std::chrono::milliseconds(100));
    // After a timeout this is the last value read, so the caller's EXPECT_EQ shows the actual
    // count.
    return running;
}

TEST_F(SimTest, StreamWithoutServiceSendsOnlyTheHeadUntilCutOrLeft) {
    // The state is read with empty credentials and relies only on the control token in its path.
    auto state = [this] { return receiver("/_sim/" + sim->controlToken() + "/state", "").body; };
    control("service=none");
    auto stream = openStream(sim->streamPort(), "/0,0064,00a2,0058");
    // With no service the head arrives, but no packet follows within 300 ms.
    EXPECT_EQ(stream->read(kTsPacket, std::chrono::milliseconds(300)), "");
    EXPECT_EQ(runningStreams(state, 1), 1);
    // Choosing a service cuts the idle stream, which closes without having sent a single packet.
    control("service=1:0:1:6dca:44d:1:c00000:0:0:0:");
    bool closed = false;
    EXPECT_EQ(stream->readToEnd(&closed), "");
    EXPECT_TRUE(closed);
    EXPECT_EQ(runningStreams(state, 0), 0);

    // A client that leaves an idle stream ends it as well.
    control("service=none");
    // The stream is opened again, this time with no service change planned.
    stream = openStream(sim->streamPort(), "/0,0064,00a2,0058");
    EXPECT_EQ(runningStreams(state, 1), 1);
    // Dropping the socket closes the client side, and the count must fall back to zero without any
    // control call.
    stream.reset();
    EXPECT_EQ(runningStreams(state, 0), 0);
}

// The file as the simulator ships it.
velmora::sim::TsFile shippedStream() {
    // The embedded file's contents are copied into a string and parsed by TsFile, which throws
    // std::runtime_error on a malformed file.
    const velmora::sim::EmbeddedFile* file = velmora::sim::embeddedFile("test-pattern.ts");
    EXPECT_NE(file, nullptr);
    return velmora::sim::TsFile(std::string(velmora::sim::contents(*file)));
}

std::uint64_t pcrOf(const unsigned char* p) {
    // Returns 0 when the packet carries no PCR: the adaptation-field bit (0x20 in byte 3) must be
    // set, the field must be at least 7 bytes long, and its PCR flag 0x10 must be set.
    if (!((p[3] >> 4) & 2) || p[4] < 7 || !(p[5] & 0x10))
        return 0;
    // Rebuilds the 33-bit PCR base from bytes 6 to 10 (8+8+8+8+1 bits) and drops the 9-bit
    // extension, so the value counts in 90 kHz ticks.
    return (std::uint64_t(p[6]) << 25) | (std::uint64_t(p[7]) << 17) | (std::uint64_t(p[8]) << 9) |
           (std::uint64_t(p[9]) << 1) | (p[10] >> 7);
}

TEST(SimTransportStream, ShippedFileIsSmallWithPictureSoundAndClock) {
    velmora::sim::TsFile file = shippedStream();
    // The shipped file must be under 400 KiB, and its clock must ride on the video PID.
    EXPECT_LT(file.bytes().size(), 400u * 1024);
    EXPECT_EQ(file.pmtPid(), 0x64);
    EXPECT_EQ(file.videoPid(), 0xa2);
    EXPECT_EQ(file.audioPid(), 0x58);
    EXPECT_EQ(file.pcrPid(), 0xa2);
    // A few seconds of playing time.
    EXPECT_GE(file.period(), 2u * 90000);
    EXPECT_LE(file.period(), 10u * 90000);
}

TEST(SimTransportStream, LoopKeepsCountersAndClockRunning) {
    velmora::sim::TsFile file = shippedStream();
    velmora::sim::TsLoop loop(file);
    std::string out;
    // Three full passes plus 17 packets, so the output crosses three loop seams and stops partway
    // through a pass; because the filter accepts every PID, next must return exactly the number of
    // packets asked for.
    std::size_t packets = file.packetCount() * 3 + 17;
    EXPECT_EQ(loop.next(out, packets, [](int) { return true; }), packets);
    ASSERT_EQ(out.size(), packets * kTsPacket);

    std::map<int, int> counters;
    std::uint64_t lastPcr = 0;
    int pcrs = 0;
    for (std::size_t i = 0; i < packets; ++i) {
        auto* p = reinterpret_cast<const unsigned char*>(out.data() + i * kTsPacket);
        ASSERT_EQ(p[0], 0x47);
        int pid = velmora::sim::tsPid(out.data() + i * kTsPacket);
        // Continuity counters advance only on packets that carry payload (0x10 in byte 3), and
        // each one must be one more, mod 16, than the last counter on its PID, including across
        // the loop seams.
        if ((p[3] >> 4) & 1) {
            int counter = p[3] & 0x0f;
            if (counters.count(pid)) {
                ASSERT_EQ(counter, (counters[pid] + 1) & 0x0f) << "PID " << pid << " packet " << i;
            }
            counters[pid] = counter;
        }
        // PCRs must keep rising across the seams, so the loop has to move the clock on rather than
        // replay the file's own values.
        if (std::uint64_t pcr = pcrOf(p); pcr && pid == file.pcrPid()) {
            ASSERT_GT(pcr, lastPcr) << "packet " << i;
            lastPcr = pcr;
            ++pcrs;
        }
    }
    // More than ten clock samples are expected over the three passes.
    EXPECT_GT(pcrs, 10);
    // Three passes later the clock is three periods on.
    EXPECT_GE(lastPcr, 3 * file.period());
}

TEST(SimTransportStream, RemappedTablesNameTheNewPidsWithValidChecksums) {
    velmora::sim::TsFile file = shippedStream();
    // The PMT, video and audio PIDs are moved; the PCR PID follows the video PID because the two
    // were the same.
    velmora::sim::TsFile moved = file.remapped({{0x64, 0x100}, {0xa2, 0x200}, {0x58, 0x300}});
    EXPECT_EQ(moved.pmtPid(), 0x100);
    EXPECT_EQ(moved.videoPid(), 0x200);
    EXPECT_EQ(moved.audioPid(), 0x300);
    EXPECT_EQ(moved.pcrPid(), 0x200);
    // PIDs 0 and 0x11 pass through unchanged beside the three moved ones.
    EXPECT_EQ(pidsOf(moved.bytes()), (std::set<int>{0x0000, 0x0011, 0x0100, 0x0200, 0x0300}));
    // The CRC over a whole section, its own CRC included, is zero.
    int tables = 0;
    for (std::size_t at = 0; at < moved.bytes().size(); at += kTsPacket) {
        auto* p = reinterpret_cast<const unsigned char*>(moved.bytes().data() + at);
        int pid = velmora::sim::tsPid(moved.bytes().data() + at);
        // Only packets on PID 0 or on the new PMT PID with payload_unit_start set (0x40 in byte 1)
        // begin a table section.
        if ((pid != 0 && pid != 0x100) || !(p[1] & 0x40))
            continue;
        // Byte 4 is the pointer field, and the section starts that many bytes after it.
        const unsigned char* section = p + 5 + p[4];
        // section_length is the low 12 bits of bytes 1 and 2 and counts from after byte 2, so 3 is
        // added; for example, a length of 0x0d covers 16 bytes.
        std::size_t length = 3 + (((section[1] & 0x0f) << 8) | section[2]);
        EXPECT_EQ(velmora::sim::mpegCrc32(section, length), 0u) << "PID " << pid;
        ++tables;
    }
    EXPECT_GT(tables, 2);
}

TEST(SimTransportStream, BrokenFilesAreRefused) {
    // A packet made of the sync byte followed by zeros, used to build the broken cases.
    std::string packet(kTsPacket, '\0');
    packet[0] = 0x47;
    const std::pair<std::string, std::string> cases[] = {
        {"empty", ""},
        {"short packet", std::string(100, '\x47')},
        {"lost sync", packet + std::string(kTsPacket, 'x')},
        {"no program table", packet + packet},
    };
    // Each case must make the TsFile constructor throw std::runtime_error; the case name is
    // printed on a miss.
    for (const auto& [name, bytes] : cases)
        EXPECT_THROW(velmora::sim::TsFile{bytes}, std::runtime_error) << name;
}

} // namespace
