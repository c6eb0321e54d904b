// The receiver's web interface, byte for byte, over plain sockets.

#include "sim_fixture.h"

#include <chrono>
#include <cstdio>
#include <thread>

using namespace simtest;

namespace {

// The exact bytes of a 401 reply. It has no Content-Length, so its end is marked only by the
// connection closing. The challenge header advertises Basic authentication.
const std::string kUnauthorized = "HTTP/1.1 401 Unauthorized\r\n"
                                  "Connection: close\r\n"
                                  "Content-Type: text/html\r\n"
                                  "WWW-Authenticate: Basic realm=\"dreambox\"\r\n"
                                  "\r\n"
                                  "<html><head><title>Error 401</title></head><body><h1>Error 401: "
                                  "Unauthorized</h1></body></html>\n";

// Needs credentials (see the unauthorized test). Its body holds the bouquet and channel lists and
// the scripts the later tests look for.
const std::string kZapPage = "/body?mode=zap&zapmode=0&zapsubmode=4";

// Each generated page: exact headers in alphabetical order, an exact length.
TEST_F(SimTest, GeneratedPagesCarryExactLengthAndSortedHeaders) {
    // An empty body skips the body comparison; the zap page case uses this and is checked only for
    // headers and length.
    struct Case {
        std::string target;
        std::string type;
        std::string body; // empty: not compared
    };
    // The playlist points at the simulator's own stream port, so the expected text is built at run
    // time.
    const std::string m3u = "http://127.0.0.1:" + std::to_string(sim->streamPort()) + "/0,0064,00a2,0058";
    const Case cases[] = {
        {"/version", "text/plain", "release 1.0.9, 15.01.2006"},
        {"/channels/getcurrent", "text/plain; charset=utf-8", "Das Erste"},
        {"/video.m3u", "video/mpegfile", m3u},
        {kZapPage, "text/html; charset=utf-8", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        Answer a = receiver(c.target);
        EXPECT_EQ(a.statusLine, "HTTP/1.1 200 OK");
        // Header names must come in exactly this alphabetical order with no extras, and
        // Content-Length must equal the body length received.
        EXPECT_EQ(a.headerNames(),
                  (std::vector<std::string>{"Connection", "Content-Length", "Content-Type"}));
        EXPECT_EQ(a.header("Connection"), "close");
        EXPECT_EQ(a.header("Content-Type"), c.type);
        EXPECT_EQ(a.header("Content-Length"), std::to_string(a.body.size()));
        if (!c.body.empty()) {
            EXPECT_EQ(a.body, c.body);
        }
    }
}

// An HTTP/1.0 request gets a 1.0 status line on both the success and the 401 path.
TEST_F(SimTest, StatusLineEchoesTheRequestVersion) {
    Answer a = parse(roundTrip(sim->receiverPort(), get("/version", "root:dreambox", "HTTP/1.0")));
    EXPECT_EQ(a.statusLine, "HTTP/1.0 200 OK");
    EXPECT_EQ(a.body, "release 1.0.9, 15.01.2006");
    a = parse(roundTrip(sim->receiverPort(), get("/version", "", "HTTP/1.0")));
    EXPECT_EQ(a.statusLine, "HTTP/1.0 401 Unauthorized");
}

// Sends the request in 7-byte pieces 5 ms apart, so the server has to keep gathering a partial
// head until the blank line arrives.
TEST_F(SimTest, RequestArrivingInPiecesIsAnswered) {
    std::string request = get("/channels/getcurrent", "root:dreambox");
    Socket socket(sim->receiverPort());
    for (std::size_t at = 0; at < request.size(); at += 7) {
        socket.send(request.substr(at, 7));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(parse(socket.readToEnd()).body, "Das Erste");
}

// Each reply is compared with kUnauthorized byte for byte. The cases cover wrong user, wrong or
// empty password, a non-Basic scheme, undecodable Base64, and the zap page and zap command, both
// of which need a login.
TEST_F(SimTest, MissingOrWrongCredentialsGetTheExactUnauthorizedPage) {
    const std::pair<std::string, std::string> cases[] = {
        {"no credentials", get("/version")},
        {"wrong password", get("/version", "root:wrong")},
        {"wrong user", get("/version", "admin:dreambox")},
        {"empty password", get("/channels/getcurrent", "root:")},
        {"not Basic", "GET /video.m3u HTTP/1.1\r\nAuthorization: Digest username=\"root\"\r\n\r\n"},
        {"not Base64", "GET /version HTTP/1.1\r\nAuthorization: Basic ***\r\n\r\n"},
        {"zap page", get(kZapPage)},
        {"zap", get("/cgi-bin/zapTo?path=1:0:1:1c2f:7e5:1:c00000:0:0:0:")},
    };
    for (const auto& [name, request] : cases)
        EXPECT_EQ(roundTrip(sim->receiverPort(), request), kUnauthorized) << name;
    // An unanswered zap did not switch.
    EXPECT_EQ(receiver("/channels/getcurrent").body, "Das Erste");
}

TEST_F(SimTest, ErrorPagesHaveNoLength) {
    struct Case {
        std::string request;
        std::string status;
    };
    const Case cases[] = {
        {get("/blank"), "404 Not Found"},
        {get("/nothing/here", "root:dreambox"), "404 Not Found"},
        {get("/body?mode=other", "root:dreambox"), "404 Not Found"},
        {get("/js/missing.js"), "404 Not Found"},
        {get("/version", "root:dreambox", "HTTP/1.1", "HEAD"), "405 Method Not Allowed"},
        {get("/video.m3u", "root:dreambox", "HTTP/1.1", "POST"), "405 Method Not Allowed"},
        {get("/zap.css", "", "HTTP/1.1", "HEAD"), "405 Method Not Allowed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        Answer a = parse(roundTrip(sim->receiverPort(), c.request));
        EXPECT_EQ(a.statusLine, "HTTP/1.1 " + c.status);
        EXPECT_EQ(a.headerNames(), (std::vector<std::string>{"Connection", "Content-Type"}));
        // For "404 Not Found", code is "404" and substr(4) is "Not Found", so the expected body
        // reads "Error 404: Not Found".
        std::string code = c.status.substr(0, 3);
        EXPECT_EQ(a.body, "<html><head><title>Error " + code + "</title></head><body><h1>Error " +
                              c.status.substr(0, 3) + ": " + c.status.substr(4) + "</h1></body></html>\n");
    }
}

// Covers an unsupported version, a missing version, junk after the version, a line with no spaces
// and an empty target. The expected status line is HTTP/1.0 in each case, and no Content-Length is
// sent.
TEST_F(SimTest, MalformedRequestLinesGetBadRequest) {
    const std::string requests[] = {
        "GET /version HTTP/2.0\r\n\r\n",  "GET /version\r\n\r\n",
        "GET /version HTTP/1.1x\r\n\r\n", "hello\r\n\r\n",
        "GET  HTTP/1.1\r\n\r\n",
    };
    for (const std::string& request : requests) {
        Answer a = parse(roundTrip(sim->receiverPort(), request));
        EXPECT_EQ(a.statusLine, "HTTP/1.0 400 Bad Request") << request;
        EXPECT_EQ(a.header("Content-Length"), "") << request;
    }
}

// No credentials are sent: style sheets and scripts must load with 200, their type, and a length
// matching a non-empty body.
TEST_F(SimTest, StaticFilesNeedNoCredentials) {
    const std::pair<std::string, std::string> files[] = {
        {"/zap.css", "text/css"},
        {"/js/utils.js", "text/javascript"},
        {"/js/bouquets.js", "text/javascript"},
        {"/js/zap.js", "text/javascript"},
    };
    for (const auto& [path, type] : files) {
        Answer a = parse(roundTrip(sim->receiverPort(), get(path)));
        EXPECT_EQ(a.statusLine, "HTTP/1.1 200 OK") << path;
        EXPECT_EQ(a.header("Content-Type"), type) << path;
        EXPECT_EQ(a.header("Content-Length"), std::to_string(a.body.size())) << path;
        EXPECT_FALSE(a.body.empty()) << path;
    }
}

// Non-ASCII names are matched as raw UTF-8 bytes, so any re-encoding or entity escaping in the
// page fails the test.
TEST_F(SimTest, ZapPageListsBouquetsChannelsAndTheHiddenPlayerFrame) {
    std::string page = receiver(kZapPage).body;
    for (const char* part : {
             "<form name=\"channelselector\"",
             "<select name=\"bouquet\"",
             "<select name=\"channel\"",
             "<iframe name=\"vlccmd\" src=\"blank\"",
             "javascript:nextChannel()",
             "javascript:prevChannel()",
             "parent.document.title",
             ">News</option>",
             ">News Channel</option>",
             // Non-ASCII letters as UTF-8
             "T\xc3\xa9l\xc3\xa9 Fran\xc3\xa7"
             "aise \xc3\x9c"
             "bersee",
             "World Documentaries and Natural History Channel International HD Extra",
             "\"Radio Velmora FM\"",
             "\"1:0:2:6dd1:44d:1:c00000:0:0:0:\"",
         })
        EXPECT_NE(page.find(part), std::string::npos) << part;
    // Every style sheet and script the page links is there.
    for (std::size_t at = 0; (at = page.find("=\"/", at)) != std::string::npos; ++at) {
        // at points at the '=', so at + 2 is the leading slash and the path runs to the next
        // quote; src="/js/zap.js" yields "/js/zap.js". The loop's ++at moves past this match.
        std::string path = page.substr(at + 2, page.find('"', at + 2) - at - 2);
        // cgi-bin links are commands such as zapTo that change state, so they are not fetched.
        if (path.rfind("/cgi-bin/", 0) == 0)
            continue;
        // Fetched without credentials, so linked assets have to be among the files served without
        // login.
        EXPECT_EQ(parse(roundTrip(sim->receiverPort(), get(path))).statusLine, "HTTP/1.1 200 OK") << path;
    }
}

TEST_F(SimTest, ZapSwitchesTheCurrentServiceAndPlaylist) {
    // A zap is answered with an empty 204 that has Content-Length 0, unlike error pages, which
    // carry no length.
    const std::string zap = "HTTP/1.1 204 No Content\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
    struct Case {
        std::string reference;
        std::string name;
        std::string pids;
    };
    const Case cases[] = {
        {"1:0:1:1c30:7e5:1:c00000:0:0:0:", "News Channel", "0,0068,00a8,005e"},
        {"1:0:1:1c2f:7e5:1:c00000:0:0:0:", "News", "0,0067,00a6,005c"},
        {"1:0:1:2261:3f2:1:c00000:0:0:0:",
         "T\xc3\xa9l\xc3\xa9 Fran\xc3\xa7"
         "aise \xc3\x9c"
         "bersee",
         "0,0066,00a4,005a"},
        // A radio service names its clock reference PID as well.
        {"1:0:2:6dd1:44d:1:c00000:0:0:0:", "Radio Velmora FM", "0,006b,0064,01ff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(roundTrip(sim->receiverPort(),
                            get("/cgi-bin/zapTo?path=" + c.reference + "&curBouquet=0&curChannel=4",
                                "root:dreambox")),
                  zap);
        // After each zap, getcurrent and the playlist follow at once; the playlist's PID list
        // changes with the service.
        EXPECT_EQ(receiver("/channels/getcurrent").body, c.name);
        EXPECT_EQ(receiver("/video.m3u").body,
                  "http://127.0.0.1:" + std::to_string(sim->streamPort()) + "/" + c.pids);
    }
    // The page marks the channel that runs, in the bouquet the zap came from.
    roundTrip(
        sim->receiverPort(),
        get("/cgi-bin/zapTo?path=1:0:1:1c30:7e5:1:c00000:0:0:0:&curBouquet=1&curChannel=1", "root:dreambox"));
    // The zap's curBouquet and curChannel come back in the page's script, and the zapped service's
    // option is marked selected.
    std::string page = receiver(kZapPage).body;
    EXPECT_NE(page.find("var curBouquet = 1;\nvar curChannel = 1;"), std::string::npos);
    EXPECT_NE(page.find("<option value=\"1:0:1:1c30:7e5:1:c00000:0:0:0:\" selected>News Channel</option>"),
              std::string::npos);

    // A reference that names no service leaves no service running.
    EXPECT_EQ(
        roundTrip(sim->receiverPort(), get("/cgi-bin/zapTo?path=1:0:1:dead:0:0:0:0:0:0:", "root:dreambox")),
        zap);
    // "-1" is getcurrent's answer when no service runs, and the playlist body is then empty.
    EXPECT_EQ(receiver("/channels/getcurrent").body, "-1");
    EXPECT_EQ(receiver("/video.m3u").body, "");
}

// Each control setting applies from the next request. version_text arrives URL-encoded: %20
// decodes to a space and %2C to a comma.
TEST_F(SimTest, RunTimeSwitchesChangeTheAnswers) {
    control("old_image=enigma");
    EXPECT_EQ(receiver("/version").body, "enigma");
    control("old_image=unknown");
    EXPECT_EQ(receiver("/version").body, "unknown");
    control("version_text=beta%201.0.8%2C%2001.01.2005");
    EXPECT_EQ(receiver("/version").body, "beta 1.0.8, 01.01.2005");

    // trailing_newline=1 adds the newline to getcurrent only, as the unchanged version body shows;
    // a comma list names each page that gets one.
    control("trailing_newline=1");
    EXPECT_EQ(receiver("/channels/getcurrent").body, "Das Erste\n");
    EXPECT_EQ(receiver("/version").body, "beta 1.0.8, 01.01.2005");
    control("trailing_newline=getcurrent,version,m3u");
    EXPECT_EQ(receiver("/version").body, "beta 1.0.8, 01.01.2005\n");
    EXPECT_EQ(receiver("/video.m3u").body.back(), '\n');
    control("trailing_newline=0");
    EXPECT_EQ(receiver("/channels/getcurrent").body, "Das Erste");

    // The value decodes to a password holding "@" and ":". Basic credentials split at the first
    // colon, so "root:s@cret:1" still gives user root.
    control("password=s%40cret%3A1");
    EXPECT_EQ(receiver("/version").statusLine, "HTTP/1.1 401 Unauthorized");
    EXPECT_EQ(receiver("/version", "root:s@cret:1").statusLine, "HTTP/1.1 200 OK");

    control("web_lock=0");
    EXPECT_EQ(receiver("/channels/getcurrent", "").body, "Das Erste");
    // Credentials are not looked at without the lock.
    EXPECT_EQ(receiver("/channels/getcurrent", "root:wrong").body, "Das Erste");

    // service=none stops the service, and a reference starts that service again.
    control("service=none");
    EXPECT_EQ(receiver("/channels/getcurrent").body, "-1");
    control("service=1:0:1:1c2f:7e5:1:c00000:0:0:0:");
    EXPECT_EQ(receiver("/channels/getcurrent").body, "News");
}

TEST_F(SimTest, ControlPathNeedsTheTokenAndValidSettings) {
    // A wrong token makes the control path a plain 404. The next line shows web_lock=0 was not
    // applied.
    EXPECT_EQ(receiver("/_sim/0123/set?web_lock=0").statusLine, "HTTP/1.1 404 Not Found");
    EXPECT_EQ(receiver("/version", "").statusLine, "HTTP/1.1 401 Unauthorized");
    // Each bad value or unknown setting gets 400 with a body explaining it; the state page reports
    // the current settings as JSON.
    for (const char* bad : {"web_lock=maybe", "slow_ms=-5", "close_early=sometimes", "trailing_newline=body",
                            "update_fault=explode", "service=1:2:3", "colour=blue"}) {
        Answer a = parse(roundTrip(sim->receiverPort(), get("/_sim/" + sim->controlToken() + "/set?" + bad)));
        EXPECT_EQ(a.statusLine, "HTTP/1.1 400 Bad Request") << bad;
        EXPECT_FALSE(a.body.empty()) << bad;
    }
    Answer state = parse(roundTrip(sim->receiverPort(), get("/_sim/" + sim->controlToken() + "/state")));
    EXPECT_EQ(state.header("Content-Type"), "application/json");
    EXPECT_NE(state.body.find("\"web_lock\":true"), std::string::npos) << state.body;
    EXPECT_NE(state.body.find("\"service\":\"1:0:1:6dca:44d:1:c00000:0:0:0:\""), std::string::npos)
        << state.body;
}

TEST_F(SimTest, SlowReceiverWaitsBeforeAnswering) {
    control("slow_ms=400");
    auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(receiver("/channels/getcurrent").body, "Das Erste");
    // Only a lower bound is checked, since the reply may take longer than the configured delay.
    EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(400));
}

TEST_F(SimTest, EarlyCloseEndsTheConnectionShort) {
    // close_early=request: the server closes after the request without sending a byte, so
    // readToEnd returns "" and reports the close.
    control("close_early=request");
    Socket first(sim->receiverPort());
    first.send(get("/channels/getcurrent", "root:dreambox"));
    bool closed = false;
    EXPECT_EQ(first.readToEnd(&closed), "");
    EXPECT_TRUE(closed);

    control("close_early=body");
    Answer a = receiver(kZapPage);
    EXPECT_EQ(a.statusLine, "HTTP/1.1 200 OK");
    ASSERT_FALSE(a.header("Content-Length").empty());
    // The ASSERT above keeps stoul from throwing on an empty header. The body must be shorter than
    // announced yet not empty.
    EXPECT_LT(a.body.size(), std::stoul(a.header("Content-Length")));
    EXPECT_GT(a.body.size(), 0u);

    control("close_early=off");
    EXPECT_EQ(receiver("/channels/getcurrent").body, "Das Erste");
}

// Skips the default start, so a test can start the simulator with its own parsed options.
class SimStartOptions : public SimTest {
protected:
    void SetUp() override {}
};

// With an empty password only "root:" is accepted and the default credentials get 401.
// --no-service makes getcurrent answer "-1", and the trailing newline applies to /version only.
TEST_F(SimStartOptions, CommandLineSettingsApplyFromTheStart) {
    auto parsed = velmora::sim::parseArguments({"--password", "", "--no-service",
                                                "--version-text=internal 1.1, 01.02.2007",
                                                "--trailing-newline=version"});
    ASSERT_EQ(parsed.error, "");
    startSim(parsed.options);
    EXPECT_EQ(receiver("/version", "root:dreambox").statusLine, "HTTP/1.1 401 Unauthorized");
    EXPECT_EQ(receiver("/version", "root:").body, "internal 1.1, 01.02.2007\n");
    EXPECT_EQ(receiver("/channels/getcurrent", "root:").body, "-1");
}

// Each list must be refused: a port above 65535, a flag missing its value, a non-number, unknown
// choices and an unknown flag.
TEST(SimArguments, WrongArgumentsAreRefused) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--receiver-port", "70000"},
             {"--receiver-port"},
             {"--stream-port=x"},
             {"--old-image", "new"},
             {"--slow-ms", "soon"},
             {"--update-fault", "explode"},
             {"--frobnicate"},
         }) {
        EXPECT_NE(velmora::sim::parseArguments(args).error, "") << args[0];
    }
    // 8080 takes the zap page's player commands; an update folder must exist.
    const std::string file = ::testing::TempDir() + "sim_update_dir_is_a_file";
    // Creates an empty regular file, so --update-dir can name a path that exists but is not a
    // folder.
    std::fclose(std::fopen(file.c_str(), "w"));
    for (const auto& [args, message] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"--receiver-port", "8080"}, "--receiver-port cannot be 8080: the zap page sends its player"},
             {{"--stream-port=8080"}, "--stream-port cannot be 8080"},
             {{"--update-port", "8080"}, "--update-port cannot be 8080"},
             {{"--update-dir", "/nonexistent/velmora"}, "--update-dir /nonexistent/velmora: no such folder"},
             {{"--update-dir=" + file}, "--update-dir " + file + ": not a folder"},
         }) {
        // rfind(message, 0) == 0 means the error begins with message, so any text after it is
        // free.
        EXPECT_EQ(velmora::sim::parseArguments(args).error.rfind(message, 0), 0u)
            << args[0] << ": " << velmora::sim::parseArguments(args).error;
    }
    // Removed before the positive case, which passes an existing folder.
    std::remove(file.c_str());
    EXPECT_EQ(velmora::sim::parseArguments({"--update-dir", ::testing::TempDir()}).error, "");
    // --update-fault may repeat, in both spaced and = forms, and the faults are kept in order. The
    // "stall:" form names a file after the colon, and close-early=body maps to MidBody.
    auto parsed =
        velmora::sim::parseArguments({"--receiver-port", "8081", "--update-fault", "stall:version.vrs",
                                      "--update-fault=badsig", "--close-early=body"});
    EXPECT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.receiverPort, 8081);
    ASSERT_EQ(parsed.options.behaviour.updateFaults.size(), 2u);
    EXPECT_EQ(parsed.options.behaviour.updateFaults[0].file, "version.vrs");
    EXPECT_EQ(parsed.options.behaviour.closeEarly, velmora::sim::CloseEarly::MidBody);
}

} // namespace
