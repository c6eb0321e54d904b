// Reading answers: bodies by length, by chunks and up to the close, what keeps a connection, and
// every malformed answer with the failure it gives.

#include "support.h"

#include "http/answer.h"
#include "http/file_destination.h"
#include "http/memory_destination.h"

#include <chrono>
#include <gtest/gtest.h>

namespace velmora::http::test {
namespace {

// One well-formed answer: the bytes served, whether the server closes right after them, the body
// the client must return, and whether the client's connection must still be open afterwards.
struct ValidCase {
    const char* name;
    std::string answer;
    bool serverCloses; // the server closes right after the answer
    std::string body;
    // checkCase also uses this flag to expect 1 server connection when it is true and 2 when it is
    // false.
    bool staysOpen;
};

// Some expectations here are not obvious. Only lowercase "chunked" selects chunk decoding, so
// "Chunked" gives the raw chunk lines read up to the close. A Content-Length wins over chunked.
// The first of two lengths counts. A 204 reads no body despite its length. In "binary body" the
// explicit 42 is 38 header bytes plus 4 body bytes, needed because the body starts with a NUL.
std::vector<ValidCase> validCases() {
    return {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n12345", false, "12345", true},
        {"length and close", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\n12345", false,
         "12345", false},
        {"close in any case", "HTTP/1.1 200 OK\r\nconnection:   CLOSE \r\nContent-Length: 2\r\n\r\nok", false,
         "ok", false},
        {"proxy close", "HTTP/1.1 200 OK\r\nProxy-Connection: close\r\nContent-Length: 2\r\n\r\nok", false,
         "ok", false},
        {"HTTP/1.0 up to the close", "HTTP/1.0 200 OK\r\nServer: old\r\n\r\nhello\r\nworld", true,
         "hello\r\nworld", false},
        {"HTTP/1.0 with a length keeps the connection", "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok",
         false, "ok", true},
        {"chunked",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6 ext\r\n world\r\n0\r\n\r\n",
         false, "hello world", true},
        {"capital Chunked is read up to the close",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", true,
         "5\r\nhello\r\n0\r\n\r\n", false},
        {"folded header line",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip,\r\n\tchunked\r\n\r\n2\r\nok\r\n0\r\n\r\n", false, "ok",
         true},
        {"length before chunks",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\nabc", false, "abc", true},
        {"first length counts", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 5\r\n\r\nok", false,
         "ok", true},
        {"204 reads nothing", "HTTP/1.1 204 No Content\r\nContent-Length: 9\r\n\r\n", false, "", true},
        {"empty length", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", false, "", true},
        {"100 Continue first",
         "HTTP/1.1 100 Continue\r\nX: y\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", false, "ok",
         true},
        {"bare LF line ends", "HTTP/1.1 200 OK\nContent-Length: 2\n\nok", false, "ok", true},
        {"binary body", std::string("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n\0\xff\r\n", 42), false,
         std::string("\0\xff\r\n", 4), true},
    };
}

// Serves the case on the first connection, split at `at` (0: in one piece), then "next" with a
// length to every later request.
LoopbackServer::Handler serveCase(const ValidCase& c, std::size_t at) {
    return [c, at](Peer& peer, int connection) {
        // Only the first connection gets the case's answer. A connection the client opens later
        // gets "next" answers from the start.
        if (connection == 0) {
            // An empty read means the client closed without sending a request.
            if (peer.readRequest().empty())
                return;
            if (at == 0)
                peer.send(c.answer);
            else
                peer.sendSplit(c.answer, at);
            // Returning ends this connection's handler without reading any further request.
            if (c.serverCloses)
                return;
        }
        // Answers every further request on this connection until the client closes it.
        while (!peer.readRequest().empty())
            peer.send(okAnswer("next"));
    };
}

void checkCase(const ValidCase& c, std::size_t at) {
    SCOPED_TRACE(std::string(c.name) + ", split at " + std::to_string(at));
    LoopbackServer server(serveCase(c, at));
    Client client;
    EXPECT_EQ(client.get(server.url("/x")), c.body);
    // This checks whether the client kept its socket after reading the answer.
    EXPECT_EQ(client.connected(), c.staysOpen);
    // The next request gets its own answer, on the same connection when it stayed open.
    EXPECT_EQ(client.get(server.url("/y")), "next");
    // When the first connection did not stay open, the /y request had to open a second one.
    EXPECT_EQ(server.connections(), c.staysOpen ? 1 : 2);
}

TEST(Answer, ValidAnswersGiveTheirBodies) {
    for (const ValidCase& c : validCases())
        checkCase(c, 0);
}

// Splits every answer into two sends at every offset from 1 to size-1. This checks that a status
// line, header line, chunk-size line or body cut across two sends is read the same way.
TEST(Answer, ValidAnswersSplitAtEveryByteOffset) {
    for (const ValidCase& c : validCases())
        for (std::size_t at = 1; at < c.answer.size(); ++at)
            checkCase(c, at);
}

TEST(Answer, LinesUpTo16384BytesAreRead) {
    // 16384 bytes before the LF, the CR counted.
    std::string status = "HTTP/1.1 200 " + std::string(16384 - 14, 'K') + "\r";
    ASSERT_EQ(status.size(), 16384u);
    // "X-Long: " is 8 bytes, plus 16375 'v' plus the CR, which also makes 16384.
    std::string header = "X-Long: " + std::string(16384 - 9, 'v') + "\r";
    ValidCase c{"long lines", status + "\n" + header + "\nContent-Length: 2\r\n\r\nok", false, "ok", true};
    checkCase(c, 0);
    // The offsets cut just inside and around the end of the status line, at the end of the long
    // header line, and before the last byte.
    for (std::size_t at : {std::size_t(1), std::size_t(16383), std::size_t(16384), std::size_t(16385),
                           status.size() + 1 + header.size(), c.answer.size() - 1})
        checkCase(c, at);
}

// One failed answer: the error text, status and body the thrown Error must carry, and the body
// limit passed to get.
struct BadCase {
    const char* name;
    std::string bytes; // sent after the request was read; empty with `endless`: an endless line
    bool serverCloses; // the server closes after sending
    std::string message;
    int status = 0; // a protocol error's status code
    // The failed answer's page as the Error carries it, empty when the page went past maxBody.
    std::string body = {};
    std::int64_t maxBody = kPageBodyLimit;
};

std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

TEST(Answer, MalformedAndFailedAnswersGiveTheirFailureAndLeaveTheClientUsable) {
    const std::string lineTooLong = "Max line length exceeded.";
    const std::string closed = "Connection Closed Gracefully.";
    const std::string tooManyLines = "The answer has more than 100 header lines.";
    const std::string headerTooLarge = "The answer's header is larger than 65536 bytes.";
    const std::string tooLarge16 = bodyTooLargeMessage(16);
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    std::string binary;
    // 20000 bytes of i*7%256, with every LF replaced by 0, so no line end ever comes and the
    // 16384-byte line limit is reached.
    for (int i = 0; i < 20000; ++i)
        binary += static_cast<char>(i * 7 % 256 == '\n' ? 0 : i * 7 % 256);
    // A cut within the status line gives the close message, while a cut after it within the
    // headers gives "Undefined situation". A status of -1 marks an unreadable status line, and it
    // still counts as a protocol error. The 64 KiB cases use five 15005-byte lines, each under the
    // line limit but 75025 bytes together. "10\r\n" is hex for 16 bytes, so the 1-byte chunk after
    // it goes over the limit of 16.
    const BadCase cases[] = {
        {"nothing at all", "", true, closed},
        {"close right after the status line", "HTTP/1.1 200 OK\r\n", true, closed},
        {"close within the status line", "HTTP/1.1 200", true, closed},
        {"success cut within the header block", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n", true,
         "Undefined situation"},
        {"success cut within a header line", "HTTP/1.1 200 OK\r\nContent-Le", true, "Undefined situation"},
        {"close within a chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\na\r\n12345", true,
         closed},
        {"close within a chunk-size line",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n1", true, closed},
        {"close before the last chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n",
         true, closed},
        {"status line of 16385 bytes", "HTTP/1.1 200 " + std::string(16385 - 14, 'K') + "\r\n\r\n", false,
         lineTooLong},
        {"header line of 16385 bytes", "HTTP/1.1 200 OK\r\nX: " + std::string(16385 - 4, 'v') + "\r\n\r\n",
         false, lineTooLong},
        {"chunk-size line of 16385 bytes",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + std::string(16385, '0') + "\n", false,
         lineTooLong},
        {"binary garbage without a line end", binary, false, lineTooLong},
        {"endless answer", "", false, lineTooLong},
        {"404 with its body", "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found", false,
         "HTTP/1.1 404 Not Found", 404, "not found"},
        {"404 read up to the close", "HTTP/1.1 404 Not Found\r\n\r\ngone", true, "HTTP/1.1 404 Not Found",
         404, "gone"},
        {"302 is not followed",
         "HTTP/1.1 302 Found\r\nLocation: http://elsewhere/\r\nContent-Length: 3\r\n\r\nbye", false,
         "HTTP/1.1 302 Found", 302, "bye"},
        {"200 with a Location", "HTTP/1.1 200 OK\r\nLocation: /x\r\nContent-Length: 2\r\n\r\nok", false,
         "HTTP/1.1 200 OK", 200, "ok"},
        {"304", "HTTP/1.1 304 Not Modified\r\nContent-Length: 0\r\n\r\n", false, "HTTP/1.1 304 Not Modified",
         304},
        {"407", "HTTP/1.1 407 Proxy Authentication Required\r\nContent-Length: 0\r\n\r\n", false,
         "HTTP/1.1 407 Proxy Authentication Required", 407},
        {"401 without a challenge", "HTTP/1.1 401 Unauthorized\r\nContent-Length: 1\r\n\r\n?", false,
         "HTTP/1.1 401 Unauthorized", 401, "?"},
        {"other 1xx", "HTTP/1.1 101 Switching\r\nContent-Length: 0\r\n\r\n", false, "HTTP/1.1 101 Switching",
         101},
        {"garbage status line", "hello there\r\n\r\nrest", true, "hello there", -1, "rest"},
        {"status without a code", "HTTP/1.1\r\n\r\n", true, "HTTP/1.1", -1},
        {"500 with chunks", "HTTP/1.1 500 Oops\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nbad\r\n0\r\n\r\n",
         false, "HTTP/1.1 500 Oops", 500, "bad"},
        // Limits of the header block, folded lines counted.
        {"101 header lines", ok + repeated("X: y\r\n", 101) + "\r\n", false, tooManyLines},
        {"101 lines folded into one header", ok + "X: a\r\n" + repeated(" b\r\n", 100) + "\r\n", false,
         tooManyLines},
        {"header block past 64 KiB", ok + repeated("X: " + std::string(15000, 'v') + "\r\n", 5) + "\r\n",
         false, headerTooLarge},
        {"folded lines past 64 KiB",
         ok + "X: a\r\n" + repeated("\t" + std::string(15000, 'v') + "\r\n", 5) + "\r\n", false,
         headerTooLarge},
        {"endless interim answers", repeated("HTTP/1.1 100 Continue\r\n\r\n", 11) + okAnswer("late"), false,
         "The server sent more than 10 interim answers (100 Continue) before its answer."},
        // The request's body limit, here 16 bytes.
        {"length past the limit", ok + "Content-Length: 17\r\n\r\n" + std::string(17, 'x'), false, tooLarge16,
         0, "", 16},
        {"chunks past the limit",
         ok + "Transfer-Encoding: chunked\r\n\r\n10\r\n" + std::string(16, 'x') + "\r\n1\r\nx\r\n0\r\n\r\n",
         false, tooLarge16, 0, "", 16},
        {"body up to the close past the limit", ok + "\r\n" + std::string(17, 'x'), true, tooLarge16, 0, "",
         16},
        // A failed answer with a page past the limit fails as what the server said, without its page.
        {"failed answer's body past the limit", "HTTP/1.1 404 Not Found\r\n\r\n" + std::string(17, 'x'), true,
         "HTTP/1.1 404 Not Found", 404, "", 16},
        {"failed answer's body past the limit, by its length",
         "HTTP/1.1 404 Not Found\r\nContent-Length: 17\r\n\r\n" + std::string(17, 'x'), false,
         "HTTP/1.1 404 Not Found", 404, "", 16},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server([&c](Peer& peer, int connection) {
            if (connection == 0) {
                if (peer.readRequest().empty())
                    return;
                // "nothing at all" also has empty bytes, but because its server closes, it sends
                // nothing rather than an endless line.
                if (c.bytes.empty() && !c.serverCloses)
                    peer.sendEndless('A');
                else
                    peer.send(c.bytes);
                if (c.serverCloses)
                    return;
            }
            // Later requests, on this connection when the client kept it, get a good answer.
            while (!peer.readRequest().empty())
                peer.send(okAnswer("fine"));
        });
        // A fresh client for each case, so no connection carries over from the previous one.
        Client client;
        try {
            client.get(server.url("/x"), c.maxBody);
            ADD_FAILURE() << "no failure";
        } catch (const Error& e) {
            EXPECT_EQ(e.what(), c.message);
            // Only a status-carrying failure is a protocol error, while timeouts, closes and
            // limits have status 0.
            EXPECT_EQ(e.isProtocolError(), c.status != 0);
            EXPECT_EQ(e.status(), c.status);
            EXPECT_EQ(e.body(), c.body);
        }
        // After any failure the same client must still work, on the kept connection or on a new
        // one.
        EXPECT_EQ(client.get(server.url("/next")), "fine");
    }
}

// The 404's length lets the client read the whole page, so the connection is reused and the server
// sees only one.
TEST(Answer, FailedAnswerWithItsBodyKeepsTheConnection) {
    LoopbackServer server([](Peer& peer, int) {
        peer.readRequest();
        peer.send("HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\nnope");
        while (!peer.readRequest().empty())
            peer.send(okAnswer("ok"));
    });
    Client client;
    EXPECT_EQ(failureOf([&] { client.get(server.url("/a")); }), "HTTP/1.1 404 Not Found");
    EXPECT_TRUE(client.connected());
    EXPECT_EQ(client.get(server.url("/b")), "ok");
    EXPECT_EQ(server.connections(), 1);
}

// A 404 without length on an open connection makes the client read its page until 2000 ms of
// silence. The lower bound of 1900 ms allows for timer slack.
TEST(Answer, FailedAnswerWithoutLengthOnAnOpenConnectionTimesOutAfter2000ms) {
    LoopbackServer server([](Peer& peer, int connection) {
        if (connection == 0) {
            peer.readRequest();
            peer.send("HTTP/1.1 404 Not Found\r\n\r\npart of a body");
            // Holds the first connection open so that only the timeout can end the read.
            peer.waitForClose();
            return;
        }
        // The client reconnects after the timeout, and this connection answers normally.
        while (!peer.readRequest().empty())
            peer.send(okAnswer("ok"));
    });
    Client client;
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(failureOf([&] { client.get(server.url("/a")); }), "Read Timeout");
    auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_GE(waited, std::chrono::milliseconds(1900));
    EXPECT_LT(waited, std::chrono::milliseconds(8000));
    // What the server may still send of that body is never read as the next answer.
    EXPECT_EQ(client.get(server.url("/b")), "ok");
}

// A body is taken up to its limit, whatever its framing; one byte more fails
// before a byte past the limit reaches the destination.
TEST(Answer, BodyLimitStoresNothingPastIt) {
    // Half the body is 50000 bytes, which is 0xc350, the chunk size used below.
    const std::string body(100000, 'b'); // several receive blocks
    const std::string half = body.substr(0, body.size() / 2);
    struct Framing {
        const char* name;
        std::string answer;
        bool closes;
    };
    const Framing framings[] = {
        {"length", okAnswer(body), false},
        {"chunks",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nc350\r\n" + half + "\r\nc350\r\n" + half +
             "\r\n0\r\n\r\n",
         false},
        {"up to the close", "HTTP/1.1 200 OK\r\n\r\n" + body, true},
    };
    for (const Framing& f : framings) {
        // A limit equal to the body size must pass, and one byte less must fail.
        for (const std::int64_t limit :
             {static_cast<std::int64_t>(body.size()), static_cast<std::int64_t>(body.size()) - 1}) {
            SCOPED_TRACE(std::string(f.name) + ", limit " + std::to_string(limit));
            LoopbackServer server([&f](Peer& peer, int) {
                if (peer.readRequest().empty())
                    return;
                peer.send(f.answer);
                // Keeps the connection open for length and chunked framing, so the end of the body
                // comes from the framing and not from the close.
                if (!f.closes)
                    peer.waitForClose();
            });
            Client client;
            MemoryDestination destination;
            const std::string failure =
                failureOf([&] { client.get(server.url("/big"), destination, limit); });
            if (limit == static_cast<std::int64_t>(body.size())) {
                // failureOf gives "(no failure)" when the call throws nothing.
                EXPECT_EQ(failure, "(no failure)");
                EXPECT_EQ(destination.bytes(), body);
            } else {
                EXPECT_EQ(failure, bodyTooLargeMessage(limit));
                // On failure the destination never holds more than the limit.
                EXPECT_LE(static_cast<std::int64_t>(destination.bytes().size()), limit);
            }
        }
    }
}

// A body without length or chunks may not keep the client waiting without end.
TEST(Answer, BodyUpToTheCloseEndsAfterALongSilence) {
    LoopbackServer server([](Peer& peer, int) {
        peer.readRequest();
        peer.send("HTTP/1.1 200 OK\r\n\r\npart of a body");
        peer.waitForClose();
    });
    Client client;
    // A short silence limit keeps the test quick. The read fails with Read Timeout and the
    // connection is dropped.
    client.untilCloseTimeoutMs = 300;
    EXPECT_EQ(failureOf([&] { client.get(server.url("/quiet")); }), "Read Timeout");
    EXPECT_FALSE(client.connected());
}

TEST(Answer, BodyCutShortKeepsTheCompleteBlocks) {
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n";
    LoopbackServer server([&](Peer& peer, int) {
        peer.readRequest();
        peer.send(head + std::string(1000, 'a'));
        // The pause lets the first 1000 body bytes arrive on their own before the rest.
        peer.sleepMs(100);
        peer.send(std::string(2 * 32768 + 500, 'b'));
    });
    Client client;
    MemoryDestination destination;
    client.get(server.url("/big"), destination);
    // Of the 66036 'b' bytes sent before the server ends, only the two full 32768-byte blocks are
    // kept, and the 500-byte rest is not. get returns without throwing.
    EXPECT_EQ(destination.bytes(), std::string(1000, 'a') + std::string(2 * 32768, 'b'));
    EXPECT_FALSE(client.connected());
}

TEST(Answer, BodyGoesIntoTheDestinationFromItsPositionAndCutsItThere) {
    LoopbackServer server(answerAlways(okAnswer("new")));
    Client client;
    MemoryDestination destination;
    destination.write("0123456789", 10);
    destination.seek(2);
    client.get(server.url("/x"), destination);
    // The body is written from position 2 and the destination is cut after it: "01" + "new".
    EXPECT_EQ(destination.bytes(), "01new");
    EXPECT_EQ(destination.position(), 5);
}

TEST(Answer, FileDestinationReceivesTheBody) {
    std::string body;
    // 100000 bytes cycling through 0..250, so every byte value from NUL up to 250 appears.
    for (int i = 0; i < 100000; ++i)
        body += static_cast<char>(i % 251);
    LoopbackServer server(answerAlways(okAnswer(body)));
    Client client;
    std::string path = ::testing::TempDir() + "http_file_destination.bin";
    {
        // The destination's lifetime ends with this block, before the file is read back.
        FileDestination file(path);
        client.get(server.url("/f"), file);
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // The buffer is twice the body's size, so a file that is too long shows up as a mismatch.
    std::string read(200000, '\0');
    read.resize(std::fread(read.data(), 1, read.size(), f));
    std::fclose(f);
    // The file is removed before the comparison, so it is gone even when the check fails.
    std::remove(path.c_str());
    EXPECT_EQ(read, body);
}

} // namespace
} // namespace velmora::http::test
