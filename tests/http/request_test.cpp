// The exact bytes a client writes, and where it sends them.

#include "support.h"

#include <gtest/gtest.h>

namespace velmora::http::test {
namespace {

// A loopback address other than 127.0.0.1 so that port 80 can be taken for a test when allowed.
const char* const kPort80Address = "127.83.41.7";

TEST(Request, ReceiverUrlGivesTheExactRequestOnPort80) {
    LoopbackServer server(answerAlways(okAnswer("1.0")), kPort80Address, 80);
    if (!server.listening())
        GTEST_SKIP() << "port 80 cannot be taken here";
    Client client;
    makeMainClient(client, "dreambox");
    EXPECT_EQ(client.get(std::string("http://root:dreambox@") + kPort80Address + "/version"), "1.0");
    // ":80" is no port of the Host line either; a URL without a port after port 80 stays on 80.
    EXPECT_EQ(client.get(std::string("http://root:dreambox@") + kPort80Address + ":80/channels/getcurrent"),
              "1.0");
    EXPECT_EQ(client.get(std::string("http://") + kPort80Address + "/video.m3u"), "1.0");
    const std::string auth = "Authorization: Basic cm9vdDpkcmVhbWJveA==\r\n";
    ASSERT_EQ(server.requests().size(), 3u);
    EXPECT_EQ(server.requests()[0], expectedRequest("/version", kPort80Address, auth));
    EXPECT_EQ(server.requests()[1], expectedRequest("/channels/getcurrent", kPort80Address, auth));
    EXPECT_EQ(server.requests()[2], expectedRequest("/video.m3u", kPort80Address, auth));
    EXPECT_EQ(server.connections(), 1);
}

TEST(Request, InstallerClientSendsNoAuthorizationAndNamesThePort) {
    LoopbackServer server(answerAlways(okAnswer("x")));
    Client client;
    client.get(server.url("/_Brivolt/DMB/file.exe?v=1"));
    const std::string host = "127.0.0.1:" + std::to_string(server.port());
    EXPECT_EQ(server.requests().at(0), expectedRequest("/_Brivolt/DMB/file.exe?v=1", host));
}

TEST(Request, EmptySettingsLeaveTheirLinesOut) {
    LoopbackServer server(answerAlways(okAnswer("x")));
    Client client;
    client.request.contentType.clear();
    client.request.accept.clear();
    client.request.userAgent.clear();
    client.get(server.url("/a"));
    EXPECT_EQ(server.requests().at(0),
              "GET /a HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n\r\n");
}

TEST(Request, PortOfAnEarlierRequestStaysForUrlsWithoutOne) {
    LoopbackServer server(answerAlways(okAnswer("x")));
    Client client;
    client.get(server.url("/a"));
    client.get("http://127.0.0.1/b");
    const std::string host = "127.0.0.1:" + std::to_string(server.port());
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[1], expectedRequest("/b", host));
    EXPECT_EQ(server.connections(), 1);
}

TEST(Request, LocalhostInAnyCaseIsTheLoopbackAddress) {
    LoopbackServer server(answerAlways(okAnswer("x")));
    Client client;
    EXPECT_EQ(client.get("http://LoCaLhOsT:" + std::to_string(server.port()) + "/x"), "x");
    EXPECT_EQ(server.requests().at(0), expectedRequest("/x", "LoCaLhOsT:" + std::to_string(server.port())));
}

TEST(Request, RelativeUrlsAndPathsWithDotsGoAsWritten) {
    LoopbackServer server(answerAlways(okAnswer("x")));
    Client client;
    client.get(server.url("/a/./b/../c?q=1#top"));
    EXPECT_EQ(server.requests().at(0).substr(0, 28), "GET /a/./b/../c?q=1 HTTP/1.1");
}

TEST(Request, UrlWithoutHostNeverGoesToTheEarlierHost) {
    LoopbackServer server(answerAlways(okAnswer("x")));
    Client client;
    makeMainClient(client, "");
    client.get(server.url("/version.vrs"));
    const std::string hostNotFound = "Socket Error # 11001\r\nHost not found.";
    EXPECT_EQ(failureOf([&] { client.get("http://root:secret@/version"); }), hostNotFound);
    EXPECT_EQ(
        failureOf([&] { client.get("http://root:secret@:" + std::to_string(server.port()) + "/version"); }),
        hostNotFound);
    EXPECT_EQ(failureOf([&] { client.get("/version"); }), hostNotFound);
    EXPECT_EQ(server.requests().size(), 1u);
    // The client is still usable afterwards.
    EXPECT_EQ(client.get(server.url("/again")), "x");
}

TEST(Request, FailuresBeforeAnythingIsSent) {
    // A port nobody listens on: take one and give it back.
    int refusedPort;
    {
        LoopbackServer closed(answerAlways(""));
        refusedPort = closed.port();
    }
    const struct {
        std::string url;
        std::string message;
    } cases[] = {
        {"http://127.0.0.1:" + std::to_string(refusedPort) + "/",
         "Socket Error # 10061\r\nConnection refused."},
        {"http://no-such-host.invalid/", "Socket Error # 11001\r\nHost not found."},
        {"http://300.1.1.1/", "Socket Error # 11001\r\nHost not found."},
        {"https://127.0.0.1/", "IOHandler value is not valid"},
        {"ftp://127.0.0.1/", ""},
        {"http://127.0.0.1:8o/", "'8o' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        Client client;
        EXPECT_EQ(failureOf([&] { client.get(c.url); }), c.message) << c.url;
        EXPECT_FALSE(client.connected());
    }
}

TEST(Request, ChangingHostOrPortClosesTheConnection) {
    LoopbackServer first(answerAlways(okAnswer("1")));
    LoopbackServer second(answerAlways(okAnswer("2")));
    Client client;
    EXPECT_EQ(client.get(first.url("/")), "1");
    EXPECT_EQ(client.get(second.url("/")), "2");
    EXPECT_EQ(client.get("http://LOCALHOST:" + std::to_string(second.port()) + "/"), "2");
    EXPECT_EQ(client.get(first.url("/")), "1");
    EXPECT_EQ(first.connections(), 2);
    EXPECT_EQ(second.connections(), 2);
}

} // namespace
} // namespace velmora::http::test
