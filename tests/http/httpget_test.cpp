// httpget seen from outside: its JSON lines, its output file and its exit status.

#include "support.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "test_system.h"

namespace velmora::http::test {
namespace {

struct Outcome {
    int exitCode = -1;
    std::string out;
};

Outcome httpget(const std::string& arguments) {
    const auto run = velmora::testing::runProgram(HTTPGET_PATH, arguments);
    return {run.exitCode, run.out};
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(Httpget, PrintsWorkAndOneLinePerRequestInOrder) {
    LoopbackServer server([](Peer& peer, int) {
        for (std::string request; !(request = peer.readRequest()).empty();) {
            if (request.find("/missing") != std::string::npos)
                peer.send("HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone");
            else
                peer.send(okAnswer("0123456789"));
        }
    });
    Outcome run =
        httpget("--work " + server.url("/a") + " " + server.url("/missing") + " http://127.0.0.1:1/refused");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "{\"work\":\"begin\",\"mode\":\"read\",\"max\":10}\n"
                       "{\"work\":\"work\",\"mode\":\"read\",\"count\":10}\n"
                       "{\"work\":\"end\",\"mode\":\"read\"}\n"
                       "{\"url\":\"" +
                           server.url("/a") +
                           "\",\"ok\":true,\"length\":10,\"body_b64\":\"MDEyMzQ1Njc4OQ==\"}\n"
                           "{\"work\":\"begin\",\"mode\":\"read\",\"max\":4}\n"
                           "{\"work\":\"work\",\"mode\":\"read\",\"count\":4}\n"
                           "{\"work\":\"end\",\"mode\":\"read\"}\n"
                           "{\"url\":\"" +
                           server.url("/missing") +
                           "\",\"ok\":false,\"message\":\"HTTP/1.1 404 Not Found\","
                           "\"status\":404,\"body_b64\":\"Z29uZQ==\"}\n"
                           "{\"url\":\"http://127.0.0.1:1/refused\",\"ok\":false,"
                           "\"message\":\"Socket Error # 10061\\r\\nConnection refused.\"}\n");
}

TEST(Httpget, OutWritesEachSuccessfulBodyAndKeepsItThroughAFailure) {
    LoopbackServer server([](Peer& peer, int) {
        for (std::string request; !(request = peer.readRequest()).empty();) {
            if (request.find("/bad") != std::string::npos)
                peer.send("HTTP/1.1 500 Broken\r\nContent-Length: 0\r\n\r\n");
            else
                peer.send(okAnswer(request.find("/one") != std::string::npos ? "first body" : "second"));
        }
    });
    std::string path = ::testing::TempDir() + "httpget_out.bin";
    Outcome run = httpget("--out " + path + " " + server.url("/one") + " " + server.url("/bad"));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "{\"url\":\"" + server.url("/one") +
                           "\",\"ok\":true,\"length\":10}\n"
                           "{\"url\":\"" +
                           server.url("/bad") +
                           "\",\"ok\":false,\"message\":\"HTTP/1.1 500 Broken\","
                           "\"status\":500,\"body_b64\":\"\"}\n");
    EXPECT_EQ(readFile(path), "first body");
    run = httpget("--out " + path + " " + server.url("/two"));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(readFile(path), "second");
    std::remove(path.c_str());
}

#ifndef _WIN32
// A file or device takes a body of any length (a recording is gigabytes),
// more than a body kept in memory may hold.
TEST(Httpget, OutTakesABodyLargerThanOneKeptInMemory) {
    const std::int64_t length = kDownloadBodyLimit + 1024 * 1024;
    LoopbackServer server([length](Peer& peer, int) {
        if (peer.readRequest().empty())
            return;
        peer.send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n");
        peer.sendEndless('v');
    });
    const Outcome run = httpget("--out /dev/null " + server.url("/recording.ts"));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "{\"url\":\"" + server.url("/recording.ts") +
                           "\",\"ok\":true,\"length\":" + std::to_string(length) + "}\n");
}
#endif

TEST(Httpget, BasicAndHandlerSetTheCredentials) {
    const std::string denied =
        "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"x\"\r\nContent-Length: 1\r\n\r\nD";
    LoopbackServer server([&](Peer& peer, int) {
        for (std::string request; !(request = peer.readRequest()).empty();)
            peer.send(request.find("Authorization: Basic cm9vdDpwdw==") != std::string::npos ? okAnswer("in")
                                                                                             : denied);
    });
    Outcome basic = httpget("--basic " + server.url("/a"));
    EXPECT_NE(server.requests().at(0).find("Authorization: Basic Og==\r\n"), std::string::npos);
    EXPECT_NE(basic.out.find("\"ok\":false,\"message\":\"HTTP/1.1 401 Unauthorized\""), std::string::npos);

    // The handler puts root and the password into the request credentials: the first challenge
    // fails, the second one is answered with them, the third request gets in.
    Outcome handler =
        httpget("--handler pw " + server.url("/a") + " " + server.url("/a") + " " + server.url("/a"));
    std::istringstream lines(handler.out);
    std::string line;
    std::vector<std::string> results;
    while (std::getline(lines, line))
        results.push_back(line.substr(line.find("\"ok\"")));
    EXPECT_EQ(
        results,
        (std::vector<std::string>{
            "\"ok\":false,\"message\":\"HTTP/1.1 401 Unauthorized\",\"status\":401,\"body_b64\":\"RA==\"}",
            "\"ok\":true,\"length\":1,\"body_b64\":\"RA==\"}",
            "\"ok\":true,\"length\":2,\"body_b64\":\"aW4=\"}"}));
}

// The URL, the status line and the body hold bytes that are not UTF-8; the lines
// stay UTF-8 and keep every byte (\udcXX), the body in Base64.
TEST(Httpget, LinesAreUtf8JsonWhateverBytesTheUrlAndTheAnswerHold) {
    LoopbackServer server([](Peer& peer, int) {
        for (std::string request; !(request = peer.readRequest()).empty();)
            peer.send("HTTP/1.1 404 Nicht gef\xfcnden \xc3\xa9\r\nX-Name: \xe9\r\nContent-Length: 3\r\n\r\n"
                      "\xff\xfe\x80");
    });
    const std::string port = std::to_string(server.port());
    // Double quotes: the shell and the Windows command line both group by them.
    Outcome run = httpget("\"" + server.url("/caf\xe9\xff") + "\" \"" + server.url("/\xc3\xa9") +
                          "\" \"http://127.0.0.1:\xe9\x80/\"");
    EXPECT_EQ(run.exitCode, 1);
    const std::string answer = "\"ok\":false,\"message\":\"HTTP/1.1 404 Nicht gef\\udcfcnden "
                               "\xc3\xa9\",\"status\":404,\"body_b64\":\"//6A\"}\n";
    EXPECT_EQ(run.out, "{\"url\":\"http://127.0.0.1:" + port + "/caf\\udce9\\udcff\"," + answer +
                           "{\"url\":\"http://127.0.0.1:" + port + "/\xc3\xa9\"," + answer +
                           "{\"url\":\"http://127.0.0.1:\\udce9\\udc80/\",\"ok\":false,"
                           "\"message\":\"'\\udce9\\udc80' is not a valid integer value\"}\n");
}

TEST(Httpget, HelpExplainsTheOutputAndExitsWith0) {
    Outcome run = httpget("--help");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out.rfind("usage: httpget ", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("\\udcXX"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Exit status"), std::string::npos) << run.out;
}

TEST(Httpget, UsageErrorsExitWith2) {
    for (const char* args : {"", "--out", "--handler", "--bogus http://x/", "--work"}) {
        Outcome run = httpget(args);
        EXPECT_EQ(run.exitCode, 2) << args;
        EXPECT_EQ(run.out, "") << args;
    }
}

} // namespace
} // namespace velmora::http::test
