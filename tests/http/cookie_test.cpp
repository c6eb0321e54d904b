// Cookies: which are kept, and which go back with a request.

#include "http/cookies.h"
#include "support.h"

#include <gtest/gtest.h>

namespace velmora::http::test {
namespace {

constexpr std::int64_t kNow = 1700000000000; // 2023-11-14, in milliseconds

TEST(Cookies, KeptOnlyForTheHostTheyFit) {
    const struct {
        const char* setCookie;
        const char* host;
        bool kept;
    } cases[] = {
        {"a=1; path=/", "box.example.com", true},
        {"a=1; domain=box.example.com; path=/", "box.example.com", true},
        {"a=1; domain=.example.com; path=/", "box.example.com", true},
        {"a=1; domain=example.com; path=/", "box.example.com", false},
        {"a=1; domain=.other.com; path=/", "box.example.com", false},
        {"a=1; domain=Box.Example.com; path=/", "box.example.com", false},
        {"a=1; domain=192.168.0.5; path=/", "192.168.0.5", true},
        {"a=1; domain=.168.0.5; path=/", "192.168.0.5", false},
        {"a=1; domain=.localhost; path=/", "localhost", false},
    };
    for (const auto& c : cases) {
        CookieStore store;
        store.take(c.setCookie, c.host, kNow);
        EXPECT_EQ(store.cookies().size(), c.kept ? 1u : 0u) << c.setCookie << " from " << c.host;
    }
}

TEST(Cookies, SentByDomainTextPathAndValue) {
    CookieStore store;
    const std::string host = "box.example.com";
    for (const char* c : {"root=1; Path=/", "deep=2; PATH=\"/cgi/bin/\"", "cgi=3; path=/cgi", "nopath=4",
                          "secure=5; path=/; Secure", "empty=; path=/", "wide=6; domain=.example.com; path=/",
                          "Old=7; Version=1; Comment=x; path=/"})
        store.take(c, host, kNow);
    EXPECT_EQ(store.headerFor(host, "/", kNow), "root=1; wide=6; Old=7");
    // The greatest path first; a path begins the request's path, character for character.
    EXPECT_EQ(store.headerFor(host, "/cgi/bin/", kNow), "deep=2; cgi=3; root=1; wide=6; Old=7");
    EXPECT_EQ(store.headerFor(host, "/cgiX/", kNow), "cgi=3; root=1; wide=6; Old=7");
    // Domain text anywhere in the host, without case.
    EXPECT_EQ(store.headerFor("WWW.BOX.EXAMPLE.COM.proxy", "/", kNow), "root=1; wide=6; Old=7");
    EXPECT_EQ(store.headerFor("other.example.com", "/", kNow), "wide=6");
}

TEST(Cookies, SameNameAndDomainReplacesAndExpiredOnesGo) {
    CookieStore store;
    const std::string host = "h";
    store.take("id=old; path=/", host, kNow);
    store.take("id=new; path=/", host, kNow);
    EXPECT_EQ(store.headerFor(host, "/", kNow), "id=new");
    store.take("gone=1; path=/; expires=Sun, 06 Nov 1994 08:49:37 GMT", host, kNow);
    store.take("soon=1; path=/; max-age=60", host, kNow);
    store.take("now=1; path=/; max-age=0", host, kNow);
    store.take("later=1; path=/; Expires=Wednesday, 01-Jan-2070 00:00:00 GMT; max-age=0", host, kNow);
    EXPECT_EQ(store.headerFor(host, "/", kNow), "id=new; soon=1; later=1");
    EXPECT_EQ(store.headerFor(host, "/", kNow + 61000), "id=new; later=1");
    store.take("id=; path=/; expires=Thu, 01 Jan 1970 00:00:00 GMT", host, kNow);
    EXPECT_EQ(store.headerFor(host, "/", kNow + 61000), "later=1");
}

TEST(Cookies, DatesInTheirUsualForms) {
    const std::int64_t expected = 784111777000;
    EXPECT_EQ(parseCookieDate("Sun, 06 Nov 1994 08:49:37 GMT"), expected);
    EXPECT_EQ(parseCookieDate("Sunday, 06-Nov-94 08:49:37 GMT"), expected);
    EXPECT_EQ(parseCookieDate("Sun Nov  6 08:49:37 1994"), expected);
    EXPECT_EQ(parseCookieDate("tomorrow"), std::nullopt);
    // Found by fuzzing: a year this large used to overflow the time count.
    EXPECT_EQ(parseCookieDate("Sun,)03 Nov 13 1994199480 4:9:37 GT"), std::nullopt);
    EXPECT_EQ(parseCookieDate("Fri, 31 Dec 9999 23:59:59 GMT").has_value(), true);
    EXPECT_EQ(parseCookieDate(""), std::nullopt);
    // A time whose numbers do not fit an int is no time; seconds may be left out.
    for (const char* overlong : {"Sun, 06 Nov 1994 99999999999999999999:49:37 GMT",
                                 "Sun, 06 Nov 1994 08:99999999999999999999:37 GMT",
                                 "Sun, 06 Nov 1994 08:49:99999999999999999999 GMT"})
        EXPECT_EQ(parseCookieDate(overlong), std::nullopt) << overlong;
    EXPECT_EQ(parseCookieDate("Sun, 06 Nov 1994 08:49 GMT"), expected - 37000);
    EXPECT_EQ(parseCookieDate("Sun, 06 Nov 1994 08:49:37GMT"), expected);
}

TEST(Cookies, TakenFromEveryAnswerAndSentBackByPath) {
    LoopbackServer server([](Peer& peer, int) {
        peer.readRequest();
        peer.send(
            "HTTP/1.1 404 Not Found\r\nSet-Cookie: session=abc; path=/\r\nSet-Cookie: zap=1; path=/cgi/\r\n"
            "Set-Cookie2: two=2; path=/\r\nContent-Length: 0\r\n\r\n");
        while (!peer.readRequest().empty())
            peer.send(okAnswer("x"));
    });
    Client client;
    EXPECT_EQ(failureOf([&] { client.get(server.url("/login")); }), "HTTP/1.1 404 Not Found");
    client.get(server.url("/index.html"));
    client.get(server.url("/cgi/zap?x=1"));
    const std::string host = "127.0.0.1:" + std::to_string(server.port());
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0], expectedRequest("/login", host));
    EXPECT_EQ(requests[1], expectedRequest("/index.html", host, "Cookie: session=abc; two=2\r\n"));
    EXPECT_EQ(requests[2], expectedRequest("/cgi/zap?x=1", host, "Cookie: zap=1; session=abc; two=2\r\n"));
}

} // namespace
} // namespace velmora::http::test
