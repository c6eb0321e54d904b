// Basic credentials: the record a client sends, and what a 401 leads to.

#include "support.h"

#include <gtest/gtest.h>

namespace velmora::http::test {
namespace {

const std::string kChallenge = "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"dm7000\"\r\n";
const std::string kDenied = kChallenge + "Content-Length: 6\r\n\r\ndenied";

std::string authLine(const std::string& credentials) {
    return "Authorization: Basic " + base64Encode(credentials) + "\r\n";
}

// The Authorization line of a recorded request, or "" without one.
std::string authOf(const std::string& request) {
    auto at = request.find("Authorization: ");
    return at == std::string::npos ? std::string() : request.substr(at, request.find("\r\n", at) + 2 - at);
}

TEST(Base64, EncodesWithPaddingAndNoLineBreaks) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {":", "Og=="},
        {"root:dreambox", "cm9vdDpkcmVhbWJveA=="},
        {std::string("\xff\xfe\x00", 3), "//4A"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(base64Encode(in), out);
    std::string long60(60, 'a'), expected;
    for (int i = 0; i < 20; ++i)
        expected += "YWFh";
    EXPECT_EQ(base64Encode(long60), expected);
}

TEST(Credentials, AreSentTrimmed) {
    Authentication record;
    record.setUsername(" root\t");
    record.setPassword("  pass word \r\n");
    EXPECT_EQ(record.headerValue(), "Basic " + base64Encode("root:pass word"));

    LoopbackServer server(answerAlways(okAnswer("x")));
    Client client;
    makeMainClient(client, "");
    client.get("http://root: secret @127.0.0.1:" + std::to_string(server.port()) + "/version");
    EXPECT_EQ(authOf(server.requests().at(0)), authLine("root:secret"));
}

TEST(Credentials, MainClientRenewsItsRecordWithTheReceiver401Page) {
    // The first request of the run had no credentials (the update server); the receiver refuses
    // them once, its 401 page is the answer, and the next request carries the receiver password.
    LoopbackServer server([](Peer& peer, int) {
        for (std::string request; !(request = peer.readRequest()).empty();)
            peer.send(authOf(request) == authLine("root:pw") ? okAnswer("welcome") : kDenied);
    });
    Client client;
    int handlerCalls = 0;
    makeMainClient(client, "pw", &handlerCalls);
    EXPECT_EQ(failureOf([&] { client.get(server.url("/version.vrs")); }), "HTTP/1.1 401 Unauthorized");
    EXPECT_EQ(handlerCalls, 1); // no user name yet: the handler was asked and left Handled false
    EXPECT_EQ(client.get("http://root:pw@127.0.0.1:" + std::to_string(server.port()) + "/version"), "denied");
    EXPECT_EQ(client.get("http://root:pw@127.0.0.1:" + std::to_string(server.port()) + "/version"),
              "welcome");
    EXPECT_EQ(handlerCalls, 1);
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(authOf(requests[0]), authLine(":"));
    EXPECT_EQ(authOf(requests[1]), authLine(":"));
    EXPECT_EQ(authOf(requests[2]), authLine("root:pw"));
    ASSERT_NE(client.authentication(), nullptr);
    EXPECT_EQ(client.authentication()->realm(), "dm7000");
    EXPECT_EQ(server.connections(), 1);
}

TEST(Credentials, HandlerCredentialsServeTheNextChallenge) {
    LoopbackServer server([](Peer& peer, int) {
        for (std::string request; !(request = peer.readRequest()).empty();)
            peer.send(authOf(request) == authLine("root:pw") ? okAnswer("welcome") : kDenied);
    });
    Client client;
    makeMainClient(client, "pw");
    const std::string url = server.url("/status");
    EXPECT_EQ(failureOf([&] { client.get(url); }), "HTTP/1.1 401 Unauthorized");
    EXPECT_EQ(client.get(url), "denied");
    EXPECT_EQ(client.get(url), "welcome");
}

TEST(Credentials, InstallerClientFailsWithThe401AndKeepsAnEmptyRecord) {
    LoopbackServer server(answerAlways(kDenied));
    Client client;
    try {
        client.get(server.url("/vlc.exe"));
        ADD_FAILURE() << "no failure";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "HTTP/1.1 401 Unauthorized");
        EXPECT_EQ(e.status(), 401);
        EXPECT_EQ(e.body(), "denied");
    }
    EXPECT_EQ(failureOf([&] { client.get(server.url("/vlc.exe")); }), "HTTP/1.1 401 Unauthorized");
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(authOf(requests[0]), "");
    EXPECT_EQ(authOf(requests[1]), authLine(":"));
}

TEST(Credentials, ChallengeOfAnotherSchemeCreatesNoRecord) {
    LoopbackServer server(answerAlways(
        "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"x\"\r\nContent-Length: 0\r\n\r\n"));
    Client client;
    EXPECT_EQ(failureOf([&] { client.get(server.url("/a")); }), "HTTP/1.1 401 Unauthorized");
    EXPECT_EQ(failureOf([&] { client.get(server.url("/a")); }), "HTTP/1.1 401 Unauthorized");
    EXPECT_EQ(client.authentication(), nullptr);
    EXPECT_EQ(authOf(server.requests().at(1)), "");
}

TEST(Credentials, ClosingServerGetsTheRequestAgainThreeTimesAtMost) {
    // Every answer ends within its header block, so each accepted challenge sends the request again.
    LoopbackServer server([](Peer& peer, int) {
        peer.readRequest();
        peer.send(kChallenge);
    });
    Client client;
    makeMainClient(client, "wrong");
    EXPECT_EQ(
        failureOf([&] { client.get("http://root:wrong@127.0.0.1:" + std::to_string(server.port()) + "/x"); }),
        "HTTP/1.1 401 Unauthorized");
    EXPECT_EQ(server.connections(), 4);
    for (const std::string& request : server.requests())
        EXPECT_EQ(authOf(request), authLine("root:wrong"));
}

TEST(Credentials, ClosingServerIsAskedAgainWithTheRenewedCredentials) {
    LoopbackServer server([](Peer& peer, int) {
        std::string request = peer.readRequest();
        if (request.find("/version.vrs") != std::string::npos || authOf(request) == authLine("root:pw"))
            peer.send(okAnswer("in", "Connection: close\r\n"));
        else
            peer.send(kChallenge);
    });
    Client client;
    makeMainClient(client, "pw");
    EXPECT_EQ(client.get(server.url("/version.vrs")), "in"); // the record is made without credentials
    EXPECT_EQ(client.get("http://root:pw@127.0.0.1:" + std::to_string(server.port()) + "/version"), "in");
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(authOf(requests[1]), authLine(":"));
    EXPECT_EQ(authOf(requests[2]), authLine("root:pw"));
}

TEST(Credentials, HandlerThatHandlesTheChallengeWritesTheRecord) {
    LoopbackServer server([](Peer& peer, int) {
        std::string request = peer.readRequest();
        peer.send(authOf(request) == authLine("admin:pw") ? okAnswer("in") : kChallenge);
    });
    Client client;
    std::string realmSeen;
    client.onAuthorization = [&](Client& sender, bool& handled) {
        realmSeen = sender.authentication()->realm();
        sender.authentication()->setUsername("admin");
        sender.authentication()->setPassword("pw");
        handled = true;
    };
    EXPECT_EQ(client.get(server.url("/x")), "in");
    EXPECT_EQ(realmSeen, "dm7000");
    EXPECT_TRUE(client.request.basicAuthentication);
    EXPECT_EQ(client.request.username, "admin");
    EXPECT_EQ(server.connections(), 2);
}

TEST(Credentials, FailureInsideTheHandlerEndsTheRequestWithIt) {
    LoopbackServer server(answerAlways(kDenied));
    Client client;
    client.onAuthorization = [](Client&, bool&) { throw Error("cancelled"); };
    EXPECT_EQ(failureOf([&] { client.get(server.url("/x")); }), "cancelled");
    client.onAuthorization = nullptr;
    EXPECT_EQ(failureOf([&] { client.get(server.url("/x")); }), "HTTP/1.1 401 Unauthorized");
}

} // namespace
} // namespace velmora::http::test
