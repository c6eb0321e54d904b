// The relay from the recorder to the player: a file that is still being
// written, served on the loopback address as one answer that follows it as it
// grows, to players that ask with the relay's token only.
#include "http/socket.h"
#include "playback/recording_relay.h"
#include "temp_folder.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <string>

namespace velmora::testing {
namespace {

using playback::RecordingRelay;

// Transport-stream-like bytes: packets of 188 bytes, numbered, so that a
// byte out of place shows.
std::string packets(int first, int count) {
    std::string bytes;
    for (int i = first; i < first + count; ++i) {
        std::string packet(188, static_cast<char>(i & 0xff));
        packet[0] = 0x47;
        bytes += packet;
    }
    return bytes;
}

void append(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::app);
    file << bytes;
}

// A player on the other end: asks once, then reads what comes.
class Player {
public:
    // Connects and sends a request with `requestLine`.
    void ask(int port, const std::string& requestLine) {
        m_socket.connect("127.0.0.1", port);
        m_socket.sendAll(requestLine +
                         "\r\nHost: 127.0.0.1\r\nUser-Agent: VLC/3.0.18\r\nRange: bytes=0-\r\n\r\n");
    }
    // Reads until `enough` holds or the relay closes; false when neither
    // came within ten seconds.
    bool readUntil(const std::function<bool()>& enough) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        char buffer[16384];
        while (!enough()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            const long n = m_socket.receive(buffer, sizeof buffer, 100);
            if (n == 0) {
                m_closed = true;
                return enough();
            }
            if (n > 0)
                m_received.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }
    bool readToEnd() {
        return readUntil([this] { return m_closed; }) && m_closed;
    }
    std::string head() const { return m_received.substr(0, m_received.find("\r\n\r\n") + 4); }
    std::string body() const {
        const auto end = m_received.find("\r\n\r\n");
        return end == std::string::npos ? std::string() : m_received.substr(end + 4);
    }
    bool closed() const { return m_closed; }

private:
    http::Socket m_socket;
    std::string m_received;
    bool m_closed = false;
};

class RecordingRelayTest : public ::testing::Test {
protected:
    std::string request(const RecordingRelay& relay) const {
        return "GET /" + relay.token() + "/21.05.09_2010-04-21.ts HTTP/1.1";
    }

    TempFolder m_dir;
    const std::string file = m_dir.path() + "21.05.09_2010-04-21.ts";
};

TEST_F(RecordingRelayTest, TheAddressNamesTheLoopbackPortAndAFreshUnguessableToken) {
    RecordingRelay first(file);
    RecordingRelay second(file);
    EXPECT_TRUE(std::regex_match(first.token(), std::regex("[0-9a-f]{32}"))) << first.token();
    EXPECT_NE(first.token(), second.token());
    EXPECT_NE(first.port(), second.port());
    EXPECT_EQ(first.address("21.05.09_2010-04-21.ts"), "http://127.0.0.1:" + std::to_string(first.port()) +
                                                           "/" + first.token() + "/21.05.09_2010-04-21.ts");
}

// The player comes before the recorder has made the file, keeps reading
// while the file grows, and gets every byte in order; the answer ends once
// the recorder has ended and the last bytes were sent.
TEST_F(RecordingRelayTest, ServesTheGrowingFileToAPlayerThatKeepsReadingUntilTheRecorderEnds) {
    RecordingRelay relay(file);
    Player player;
    player.ask(relay.port(), request(relay));
    ASSERT_TRUE(player.readUntil([&] { return player.head().size() > 4; }));
    EXPECT_EQ(player.head(), "HTTP/1.0 200 OK\r\n"
                             "Content-Type: video/mp2t\r\n"
                             "Cache-Control: no-store\r\n"
                             "Connection: close\r\n"
                             "\r\n");

    std::string written;
    for (int round = 0; round < 5; ++round) {
        const std::string more = packets(round * 100, 100);
        append(file, more);
        written += more;
        // The player has everything so far, and the answer goes on.
        ASSERT_TRUE(player.readUntil([&] { return player.body().size() >= written.size(); })) << round;
        EXPECT_FALSE(player.closed());
    }
    const std::string last = packets(500, 7);
    append(file, last);
    written += last;
    relay.finish(); // the recorder has ended
    ASSERT_TRUE(player.readToEnd());
    EXPECT_EQ(player.body(), written);
    EXPECT_TRUE(pollUntil([&] { return relay.finished(); }));

    // No one is served any more.
    Player late;
    bool refused = false;
    try {
        late.ask(relay.port(), request(relay));
        refused = late.readToEnd() && late.body().empty();
    } catch (const http::Error&) {
        refused = true;
    }
    EXPECT_TRUE(refused);
}

TEST_F(RecordingRelayTest, RefusesRequestsWithoutItsToken) {
    append(file, packets(0, 10));
    RecordingRelay relay(file);
    std::string otherToken = relay.token();
    otherToken[0] = otherToken[0] == 'a' ? 'b' : 'a';
    std::string upperToken = relay.token();
    for (char& c : upperToken)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string refused[] = {
        "GET / HTTP/1.1",
        "GET /21.05.09_2010-04-21.ts HTTP/1.1",
        "GET /" + otherToken + "/21.05.09_2010-04-21.ts HTTP/1.1",
        "GET /" + relay.token().substr(0, 31) + "/21.05.09_2010-04-21.ts HTTP/1.1",
        "GET /" + relay.token() + "x/21.05.09_2010-04-21.ts HTTP/1.1",
        "GET /" + upperToken + "/21.05.09_2010-04-21.ts HTTP/1.1",
        "POST /" + relay.token() + "/21.05.09_2010-04-21.ts HTTP/1.1",
        "GET /" + relay.token() + "/21.05.09_2010-04-21.ts",
    };
    for (const std::string& line : refused) {
        SCOPED_TRACE(line);
        Player player;
        player.ask(relay.port(), line);
        ASSERT_TRUE(player.readToEnd());
        EXPECT_EQ(player.head(), "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        EXPECT_TRUE(player.body().empty());
    }

    // The token alone, or with any name after it, is served.
    for (const std::string& path : {"/" + relay.token(), "/" + relay.token() + "/any.ts"}) {
        SCOPED_TRACE(path);
        Player player;
        player.ask(relay.port(), "GET " + path + " HTTP/1.0");
        ASSERT_TRUE(player.readUntil([&] { return player.body().size() >= 10 * 188; }));
        EXPECT_EQ(player.head().substr(0, 17), "HTTP/1.0 200 OK\r\n");
        EXPECT_EQ(player.body(), packets(0, 10));
    }
}

// A recorder that ends at once (a full disk) may end before the player
// started after it has come: that player still gets what was written.
TEST_F(RecordingRelayTest, APlayerThatComesJustAfterTheRecorderEndedGetsTheWholeFile) {
    append(file, packets(0, 50));
    RecordingRelay relay(file);
    relay.finish();
    Player player;
    player.ask(relay.port(), request(relay));
    ASSERT_TRUE(player.readToEnd());
    EXPECT_EQ(player.body(), packets(0, 50));
}

// A channel change ends the old relay at once, whatever its player waits for.
TEST_F(RecordingRelayTest, EndingTheRelayClosesItsPlayersAtOnce) {
    append(file, packets(0, 3));
    auto relay = std::make_unique<RecordingRelay>(file);
    Player player;
    player.ask(relay->port(), request(*relay));
    ASSERT_TRUE(player.readUntil([&] { return player.body().size() >= 3 * 188; }));
    relay.reset();
    ASSERT_TRUE(player.readToEnd());
    EXPECT_EQ(player.body(), packets(0, 3));
}

} // namespace
} // namespace velmora::testing
