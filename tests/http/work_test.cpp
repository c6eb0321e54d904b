// Work notifications, the anti-freeze during waits, and requests nested inside a waiting one.

#include "http/anti_freeze.h"
#include "support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace velmora::http::test {
namespace {

// Records the work notifications of a client as text: "begin N", "work N", "end".
struct WorkLog {
    std::vector<std::string> events;
    void attach(Client& client) {
        client.onWorkBegin = [this](WorkMode mode, std::int64_t max) {
            events.push_back((mode == WorkMode::Read ? "begin " : "write begin ") + std::to_string(max));
        };
        client.onWork = [this](WorkMode, std::int64_t count) {
            events.push_back("work " + std::to_string(count));
        };
        client.onWorkEnd = [this](WorkMode) { events.push_back("end"); };
    }
};

using Events = std::vector<std::string>;

TEST(Work, LengthBodyIsOneTransferReportedBlockByBlock) {
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 70000\r\n\r\n";
    LoopbackServer server([&](Peer& peer, int) {
        peer.readRequest();
        peer.send(head + std::string(1000, 'a'));
        peer.sleepMs(50);
        for (int i = 0; i < 69; ++i) // in pieces that do not match the blocks
            peer.send(std::string(1000, 'b'));
        peer.waitForClose();
    });
    Client client;
    WorkLog log;
    log.attach(client);
    EXPECT_EQ(client.get(server.url("/installer.exe")).size(), 70000u);
    EXPECT_EQ(log.events,
              (Events{"begin 70000", "work 1000", "work 33768", "work 66536", "work 70000", "end"}));
}

TEST(Work, BodyThatCameWithTheHeadIsOneBlock) {
    LoopbackServer server(answerAlways(okAnswer("0123456789")));
    Client client;
    WorkLog log;
    log.attach(client);
    client.get(server.url("/a"));
    EXPECT_EQ(log.events, (Events{"begin 10", "work 10", "end"}));
}

TEST(Work, EachChunkIsATransferOfItsOwn) {
    LoopbackServer server(answerAlways("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\na\r\n" +
                                       std::string(10, 'x') + "\r\n14\r\n" + std::string(20, 'y') +
                                       "\r\n0\r\n\r\n"));
    Client client;
    WorkLog log;
    log.attach(client);
    EXPECT_EQ(client.get(server.url("/a")), std::string(10, 'x') + std::string(20, 'y'));
    EXPECT_EQ(log.events, (Events{"begin 10", "work 10", "end", "begin 20", "work 20", "end"}));
}

TEST(Work, BodyUpToTheCloseLeavesItsLastBlockUnreported) {
    LoopbackServer server([](Peer& peer, int) {
        peer.readRequest();
        peer.send("HTTP/1.0 200 OK\r\n\r\n");
        peer.sleepMs(100);
        peer.send(std::string(40000, 'z'));
    });
    Client client;
    WorkLog log;
    log.attach(client);
    EXPECT_EQ(client.get(server.url("/a")).size(), 40000u);
    EXPECT_EQ(log.events, (Events{"begin 0", "work 32768", "end"}));
}

TEST(Work, EmptyBodiesReportNothing) {
    for (const std::string answer :
         {"HTTP/1.1 204 No Content\r\n\r\n", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n",
          "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n"}) {
        LoopbackServer server(answerAlways(answer));
        Client client;
        WorkLog log;
        log.attach(client);
        EXPECT_EQ(client.get(server.url("/a")), "");
        EXPECT_TRUE(log.events.empty()) << answer;
    }
}

TEST(Work, FailingBodyEndsTheTransferBeforeTheFailureArrives) {
    LoopbackServer server([](Peer& peer, int) {
        peer.readRequest();
        peer.send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n64\r\n12345");
    });
    Client client;
    WorkLog log;
    log.attach(client);
    try {
        client.get(server.url("/a"));
    } catch (const Error& e) {
        log.events.push_back(std::string("failure ") + e.what());
    }
    EXPECT_EQ(log.events, (Events{"begin 100", "work 5", "end", "failure Connection Closed Gracefully."}));
}

TEST(Work, FailedAnswerBodiesAreReportedToo) {
    LoopbackServer server(answerAlways("HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nabc"));
    Client client;
    WorkLog log;
    log.attach(client);
    EXPECT_EQ(failureOf([&] { client.get(server.url("/a")); }), "HTTP/1.1 404 Not Found");
    EXPECT_EQ(log.events, (Events{"begin 3", "work 3", "end"}));
}

TEST(Work, FailureInAHandlerStopsTheRequestAndTheNextTransferStartsAgain) {
    LoopbackServer server(answerAlways(okAnswer("abc")));
    Client client;
    WorkLog log;
    log.attach(client);
    client.onWork = [](WorkMode, std::int64_t) { throw Error("stop"); };
    EXPECT_EQ(failureOf([&] { client.get(server.url("/a")); }), "stop");
    log.attach(client);
    EXPECT_EQ(client.get(server.url("/b")), "abc");
    EXPECT_EQ(log.events, (Events{"begin 3", "end", "begin 3", "work 3", "end"}));
}

TEST(AntiFreeze, LastCreatedIsInEffectUntilDestroyed) {
    EXPECT_EQ(AntiFreeze::inEffect(), nullptr);
    auto first = std::make_unique<AntiFreeze>([] {});
    auto second = std::make_unique<AntiFreeze>([] {});
    EXPECT_EQ(AntiFreeze::inEffect(), second.get());
    first.reset();
    EXPECT_EQ(AntiFreeze::inEffect(), second.get());
    auto third = std::make_unique<AntiFreeze>([] {});
    third.reset();
    EXPECT_EQ(AntiFreeze::inEffect(), nullptr);
}

LoopbackServer::Handler answerAfter(int delayMs, std::string answer) {
    return [delayMs, answer](Peer& peer, int) {
        while (!peer.readRequest().empty()) {
            peer.sleepMs(delayMs);
            peer.send(answer);
        }
    };
}

TEST(AntiFreeze, ProcessRunsAfterEveryQuarterSecondWithoutData) {
    LoopbackServer server(answerAfter(1100, okAnswer("late")));
    int processed = 0;
    AntiFreeze antiFreeze([&] { ++processed; });
    Client client;
    EXPECT_EQ(client.get(server.url("/slow")), "late");
    EXPECT_GE(processed, 4);
    EXPECT_LE(processed, 5);

    // Switched off, or no longer in effect: the waits simply block.
    processed = 0;
    antiFreeze.active = false;
    EXPECT_EQ(client.get(server.url("/slow")), "late");
    EXPECT_EQ(processed, 0);
}

TEST(AntiFreeze, FailedAnswerWaitsEightSlicesBeforeTheTimeOut) {
    // Only the waits for the body count: on a busy machine the connect alone
    // can take a slice of its own.
    std::atomic<bool> headSent{false};
    LoopbackServer server([&](Peer& peer, int) {
        peer.readRequest();
        peer.send("HTTP/1.1 500 Error\r\n\r\n");
        headSent = true;
        peer.waitForClose();
    });
    int processed = 0;
    AntiFreeze antiFreeze([&] {
        if (headSent)
            ++processed;
    });
    Client client;
    EXPECT_EQ(failureOf([&] { client.get(server.url("/a")); }), "Read Timeout");
    EXPECT_EQ(processed, 8);
}

TEST(AntiFreeze, ActsOnlyOnTheThreadThatMadeIt) {
    LoopbackServer server(answerAfter(600, okAnswer("x")));
    int processed = 0;
    AntiFreeze antiFreeze([&] { ++processed; });
    std::string body;
    std::thread other([&] {
        Client client;
        body = client.get(server.url("/a"));
    });
    other.join();
    EXPECT_EQ(body, "x");
    EXPECT_EQ(processed, 0);
}

TEST(Nesting, SecondRequestOnAWaitingClientFailsAtOnce) {
    LoopbackServer server(answerAfter(700, okAnswer("first")));
    Client client;
    std::vector<std::string> nested;
    AntiFreeze antiFreeze([&] {
        if (nested.empty())
            nested.push_back(failureOf([&] { client.get(server.url("/second")); }));
    });
    EXPECT_TRUE(!client.busy());
    EXPECT_EQ(client.get(server.url("/first")), "first");
    EXPECT_EQ(nested, (std::vector<std::string>{"A request is already in progress on this connection."}));
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_FALSE(client.busy());
}

TEST(Nesting, OtherClientsWorkInsideAWaitingRequest) {
    LoopbackServer slow(answerAfter(700, okAnswer("slow")));
    LoopbackServer quick(answerAlways(okAnswer("quick")));
    Client waiting, other;
    std::string nested;
    AntiFreeze antiFreeze([&] {
        if (nested.empty())
            nested = other.get(quick.url("/"));
    });
    EXPECT_EQ(waiting.get(slow.url("/")), "slow");
    EXPECT_EQ(nested, "quick");
}

TEST(Nesting, DisconnectOfTheWaitingClientEndsItsRequest) {
    LoopbackServer server([](Peer& peer, int connection) {
        peer.readRequest();
        if (connection == 0) {
            peer.waitForClose();
            return;
        }
        peer.send(okAnswer("again"));
    });
    Client client;
    bool done = false;
    AntiFreeze antiFreeze([&] {
        if (client.busy() && !done) {
            done = true;
            client.disconnect();
        }
    });
    EXPECT_EQ(failureOf([&] { client.get(server.url("/a")); }), "Connection Closed Gracefully.");
    EXPECT_FALSE(client.connected());
    EXPECT_EQ(client.get(server.url("/b")), "again");
}

} // namespace
} // namespace velmora::http::test
