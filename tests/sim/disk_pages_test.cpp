// The recordings on the receiver's disk (list, playlist, stream, download,
// delete) and its timers: their bytes, their cases and their switches.
#include "sim_fixture.h"

#include "timers.h"

#include <ctime>
#include <optional>

using namespace simtest;
using velmora::sim::kTimerCreated;
using velmora::sim::kTimerOverlaps;

namespace {

// Service references of two channels from the sample data, used for recordings and timers.
const std::string kDasErste = "1:0:1:6dca:44d:1:c00000:0:0:0:";
const std::string kZdf = "1:0:1:6d66:437:1:c00000:0:0:0:";
const std::string kTagesschau = "25-01-15 - Das Erste - Tagesschau.ts";
// Split after each escape so the following letters are not taken as more hex digits.
const std::string kTomAndJerry = "25-01-14 - T\xc3\xa9l\xc3\xa9 Fran\xc3\xa7"
                                 "aise \xc3\x9c"
                                 "bersee - Tom _ Jerry.ts";
// Query the receiver answers with its recordings list.
const std::string kRecordings = "/xml/services?mode=3&submode=4";
// 2010-04-21 (a Wednesday) 18:25 UTC, 20:25 in Berlin.
constexpr std::int64_t kNow = 1271874300;
// The sample timers, in Berlin's summer time.
constexpr std::int64_t kWorkdays20h = 1271872800; // 2010-04-21 20:00
// About 24 h 55 min before kNow, so this timer is already finished when the tests start.
constexpr std::int64_t kYesterday1930 = 1271784600;
// 87600 s (24 h 20 min) after kNow. The single timer that runs from here for 6600 s is still
// active.
constexpr std::int64_t kTomorrow2045 = 1271961900;

// Only spaces are escaped. UTF-8 bytes, "&" and "/" pass unchanged, so "a b.ts" becomes
// "a%20b.ts".
std::string percentSpaces(const std::string& text) {
    std::string out;
    for (char c : text)
        out += c == ' ' ? std::string("%20") : std::string(1, c);
    return out;
}

// Byte `at` of each packet is the sync byte.
bool wholePackets(const std::string& bytes) {
    // An empty body or one that is not a multiple of 188 bytes is rejected before any sync byte is
    // checked.
    if (bytes.empty() || bytes.size() % 188 != 0)
        return false;
    for (std::size_t at = 0; at < bytes.size(); at += 188)
        if (bytes[at] != 0x47)
            return false;
    return true;
}

class DiskPagesTest : public GuideTimeSimTest {
protected:
    // Every test starts the simulated clock at kNow. Timer states and overlap answers depend on
    // it.
    void SetUp() override { startAt(kNow); }
    // Inserting two bytes before the end puts extraHeader between the last header line and the
    // blank line. It must therefore end in "\r\n" itself.
    Answer download(const std::string& file, const std::string& extraHeader = {}) {
        std::string request = get("/rootX/hdd/movie/" + percentSpaces(file), "root:dreambox");
        request.insert(request.size() - 2, extraHeader);
        return parse(roundTrip(sim->receiverPort(), request));
    }
    // Raw HTTP/1.0 request without credentials, read until the server closes. The result still
    // holds the status line and headers.
    std::string movieStream(const std::string& path) {
        Socket s(sim->moviePort());
        s.send("GET " + path + " HTTP/1.0\r\nUser-Agent: test\r\n\r\n");
        return s.readToEnd();
    }
    std::string addTimer(const std::string& query) { return receiver("/addTimerEvent?" + query).body; }
    // The default tail names the channel and asks for a recording. Callers pass their own tail to
    // drop the channel or make a switch timer.
    std::string timerQuery(const std::string& reference, std::int64_t start, std::int64_t duration,
                           const std::string& extra = "&channel=Das%20Erste&action=dvr") {
        return "timer=regular&ref=" + reference + "&start=" + std::to_string(start) +
               "&duration=" + std::to_string(duration) + "&descr=Test" + extra + "&after_event=0";
    }
};

TEST_F(DiskPagesTest, RecordingsListAsTheReceiverWritesIt) {
    Answer a = receiver(kRecordings);
    EXPECT_EQ(a.statusLine, "HTTP/1.1 200 OK");
    EXPECT_EQ(a.header("Content-Type"), "text/xml; charset=utf-8");
    // The last recording has an all-zero reference, so it gets no orbital position, and its name
    // is the file name without ".ts".
    EXPECT_EQ(
        a.body,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<movies>"
        "\n<service><reference>" +
            kDasErste + "/hdd/movie/" + kTagesschau +
            "</reference><name>Tagesschau</name><orbital_position>192</orbital_position></service>"
            "\n<service><reference>1:0:1:2261:3f2:1:c00000:0:0:0:/hdd/movie/" +
            kTomAndJerry +
            "</reference><name>Tom &amp;amp; Jerry</name><orbital_position>192</orbital_position></service>"
            "\n<service><reference>1:0:1:2261:3f2:1:c00000:0:0:0:/hdd/movie/25-01-13 - T\xc3\xa9l\xc3\xa9 "
            "Fran\xc3\xa7"
            "aise \xc3\x9c"
            "bersee - M\xc3\xa9t\xc3\xa9o.ts</reference><name>M\xc3\xa9t\xc3\xa9o</name>"
            "<orbital_position>192</orbital_position></service>"
            "\n<service><reference>1:0:1:0:0:0:0:0:0:0:/hdd/movie/25-01-12 - ZDF - heute journal.ts"
            "</reference><name>25-01-12 - ZDF - heute journal</name></service>"
            "\n</movies>");
    // The intended place of the list is empty on builds since August 2005, and
    // so is the list of a receiver without a disk.
    const std::string empty = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<movies>\n</movies>";
    // Submode 1 answers with the empty list.
    EXPECT_EQ(receiver("/xml/services?mode=3&submode=1").body, empty);
    // Without a disk the recordings list is empty too.
    control("disk=0");
    EXPECT_EQ(receiver(kRecordings).body, empty);
}

TEST_F(DiskPagesTest, DownloadIsAllSlicesInOneAnswerWithCredentialsAlways) {
    // Turning the web lock off frees the pages, but a download without credentials is still
    // refused with 401.
    control("web_lock=0");
    EXPECT_EQ(parse(roundTrip(sim->receiverPort(), get("/rootX/hdd/movie/" + percentSpaces(kTagesschau))))
                  .statusLine,
              "HTTP/1.1 401 Unauthorized");
    EXPECT_EQ(receiver("/xml/timers", "").statusLine, "HTTP/1.1 200 OK"); // the lock is off for pages

    // Three slices of 1 MiB (aligned to packets) and a short fourth one.
    const std::size_t size = (3 * 1048576 + 500000) / 188 * 188;
    // The Range header is ignored. The answer is 200 with the whole file, not 206 from byte 1000.
    Answer a = download(kTagesschau, "Range: bytes=1000-\r\n");
    EXPECT_EQ(a.statusLine, "HTTP/1.1 200 OK");
    // Exactly these three headers come back, with nothing about ranges or dates.
    EXPECT_EQ(a.headerNames(), (std::vector<std::string>{"Connection", "Content-Length", "Content-Type"}));
    EXPECT_EQ(a.header("Content-Length"), std::to_string(size));
    EXPECT_EQ(a.header("Content-Type"), "binary/ts");
    ASSERT_EQ(a.body.size(), size);
    EXPECT_TRUE(wholePackets(a.body));
    // The same bytes every time, and on the movie stream server (no login, spaces as %20).
    EXPECT_EQ(download(kTagesschau).body, a.body);
    // The movie server needs no login and sends the same bytes behind a fixed header block.
    std::string streamed = movieStream("/hdd/movie/" + percentSpaces(kTagesschau));
    const std::string head = "HTTP/1.1 200 OK\r\nServer: streamts (tsfile)\r\n\r\n";
    ASSERT_EQ(streamed.substr(0, head.size()), head);
    EXPECT_EQ(streamed.substr(head.size()), a.body);

    // /root/ serves the first slice only.
    Answer first = parse(roundTrip(sim->receiverPort(),
                                   get("/root/hdd/movie/" + percentSpaces(kTagesschau), "root:dreambox")));
    // One slice rounded to packets: 1048576 / 188 = 5577 packets, i.e. 1048476 bytes.
    EXPECT_EQ(first.header("Content-Length"), std::to_string(1048576 / 188 * 188));
    EXPECT_EQ(first.body, a.body.substr(0, 1048576 / 188 * 188));

    // Paths that climb out of the movie folder get 403, including the percent-encoded "..".
    // Neither error carries a Content-Length.
    for (const auto& [target, status] : std::vector<std::pair<std::string, std::string>>{
             {"/rootX/hdd/movie/nothing.ts", "HTTP/1.1 404 Not Found"},
             {"/rootX/hdd/movie/%2e%2e/" + percentSpaces(kTagesschau), "HTTP/1.1 403 Forbidden"},
             {"/rootX/hdd/movie/../movie/x.ts", "HTTP/1.1 403 Forbidden"}}) {
        Answer e = parse(roundTrip(sim->receiverPort(), get(target, "root:dreambox")));
        EXPECT_EQ(e.statusLine, status) << target;
        EXPECT_EQ(e.header("Content-Length"), "") << target;
    }
}

TEST_F(DiskPagesTest, VanishingSliceEndsTheDownloadEarlyAndNoDiskServesNothing) {
    // When slices vanish, the announced length stays the full file while the body stops early.
    control("slice_vanishes=1");
    const std::size_t size = (3 * 1048576 + 500000) / 188 * 188;
    Answer a = download(kTagesschau);
    EXPECT_EQ(a.header("Content-Length"), std::to_string(size));
    // Only the three full slices arrive: 3 * 1048476 = 3145428 of the 3645696 announced bytes.
    EXPECT_EQ(a.body.size(), 3 * (1048576 / 188 * 188));
    // A recording of one slice stops halfway.
    Answer single = download(kTomAndJerry);
    EXPECT_EQ(single.header("Content-Length"), std::to_string(1500000 / 188 * 188));
    // 1499864 bytes announced, half is 749932, which is already a whole 3989 packets.
    EXPECT_EQ(single.body.size(), 1500000 / 188 * 188 / 2 / 188 * 188);
    EXPECT_EQ(movieStream("/hdd/movie/" + percentSpaces(kTagesschau)).size(),
              std::string("HTTP/1.1 200 OK\r\nServer: streamts (tsfile)\r\n\r\n").size() + a.body.size());

    // Vanishing is switched off again and the disk removed. The download then gets 404, while the
    // movie server still sends its header with no body.
    control("slice_vanishes=0&disk=0");
    EXPECT_EQ(download(kTagesschau).statusLine, "HTTP/1.1 404 Not Found");
    EXPECT_EQ(movieStream("/hdd/movie/" + percentSpaces(kTagesschau)),
              "HTTP/1.1 200 OK\r\nServer: streamts (tsfile)\r\n\r\n");
}

TEST_F(DiskPagesTest, MoviePlaylistNamesTheMovieServerAndCutsTheLiveStream) {
    const std::string reference = kDasErste + "/hdd/movie/" + kTagesschau;
    const std::string server = "http://127.0.0.1:" + std::to_string(sim->moviePort());
    // Reads the simulator's JSON state and returns the text between "streams_cut": (14 characters)
    // and the next comma. This needs the field not to be the last one.
    auto cuts = [&] {
        std::string s = receiver("/_sim/" + sim->controlToken() + "/state", "").body;
        std::size_t at = s.find("\"streams_cut\":") + 14;
        return s.substr(at, s.find(',', at) - at);
    };
    const std::string before = cuts();
    // Asking for a movie playlist cuts the running live stream, which shows as a change in the
    // counter.
    Answer a = receiver("/movie.m3u?ref=" + percentSpaces(reference));
    EXPECT_EQ(a.header("Content-Type"), "video/mpegfile");
    EXPECT_EQ(a.body, server + "/hdd/movie/" + percentSpaces(kTagesschau));
    EXPECT_NE(cuts(), before);
    // With the early image the file name is written with raw spaces.
    control("early_2006=1");
    EXPECT_EQ(receiver("/movie.m3u?ref=" + percentSpaces(reference)).body,
              server + "/hdd/movie/" + kTagesschau);
    // A reference without the movie folder is appended whole.
    EXPECT_EQ(receiver("/movie.m3u?ref=" + kZdf).body, server + kZdf);
}

// deleteMovie answers with the same exact bytes whether or not the reference names a file. Only a
// known one is removed.
TEST_F(DiskPagesTest, DeleteMovieAnswers204ForAnyReferenceAndRemovesAKnownOne) {
    const std::string exact = "HTTP/1.1 204 No Content\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
    EXPECT_EQ(
        roundTrip(sim->receiverPort(),
                  get("/cgi-bin/deleteMovie?ref=1:0:1:0:0:0:0:0:0:0:/hdd/movie/none.ts", "root:dreambox")),
        exact);
    EXPECT_NE(receiver(kRecordings).body.find(kTagesschau), std::string::npos);
    EXPECT_EQ(roundTrip(sim->receiverPort(), get("/cgi-bin/deleteMovie?ref=" +
                                                     percentSpaces(kDasErste + "/hdd/movie/" + kTagesschau),
                                                 "root:dreambox")),
              exact);
    EXPECT_EQ(receiver(kRecordings).body.find(kTagesschau), std::string::npos);
    // After deletion the file is gone for downloads too, while the other recordings stay.
    EXPECT_EQ(download(kTagesschau).statusLine, "HTTP/1.1 404 Not Found");
    EXPECT_EQ(download(kTomAndJerry).statusLine, "HTTP/1.1 200 OK");
}

// Builds one timer entry exactly as the receiver writes it, tabs and newlines included. The tests
// search for it byte for byte.
std::string timerText(const std::string& type, const std::string& days, const std::string& action,
                      const std::string& post, const std::string& status, std::int64_t typedata,
                      const std::string& reference, const std::string& name, const std::string& date,
                      const std::string& time, std::int64_t start, std::int64_t duration,
                      const std::string& description) {
    return "<timer>\n\t<type>" + type + "</type>\n\t<days>" + days + "</days>\n\t<action>" + action +
           "</action>\n\t<postaction>" + post + "</postaction>\n\t<status>" + status +
           "</status>\n\t<typedata>" + std::to_string(typedata) +
           "</typedata>\n\t<service>\n\t\t<reference>" + reference + "</reference>\n\t\t<name>" + name +
           "</name>\n\t</service>\n\t<event>\n\t\t<date>" + date + "</date>\n\t\t<time>" + time +
           "</time>\n\t\t<start>" + std::to_string(start) + "</start>\n\t\t<duration>" +
           std::to_string(duration) + "</duration>\n\t\t<description>" + description +
           "</description>\n\t</event>\n</timer>\n";
}

TEST_F(DiskPagesTest, TimerListInBothEscapingsThenCleanedUp) {
    // The separators differ between entries: only the first is followed by "\n\t". The page must
    // match that exactly.
    auto page = [&](const std::string& party) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\t<timers>\n\t" +
               timerText("REPEATING", "Mo Tue Wed Thu Fr ", "DVR", "", "ACTIVE", 32768044, kDasErste,
                         "Das Erste", "21.04.2010", "20:00", kWorkdays20h, 900, "Tagesschau") +
               "\n\t" +
               timerText("SINGLE", "", "ZAP", "", "FINISHED", 258, kDasErste, "Das Erste", "20.04.2010",
                         "19:30", kYesterday1930, 60, "Sportschau") +
               timerText("SINGLE", "", "DVR", "Standby", "ACTIVE", 134217772, kZdf, "ZDF", "22.04.2010",
                         "20:45", kTomorrow2045, 6600, party) +
               "\n</timers>\n\n";
    };
    Answer a = receiver("/xml/timers");
    EXPECT_EQ(a.statusLine, "HTTP/1.1 200 OK");
    EXPECT_EQ(a.headerNames(), (std::vector<std::string>{"Connection", "Content-Length"}));
    // The title's "&" is escaped once and its "&#39;" gets a second escape. With the early image,
    // at 353, both stay raw.
    EXPECT_EQ(a.body, page("Tom &amp; Jerry&amp;#39;s Party"));
    control("early_2006=1");
    EXPECT_EQ(receiver("/xml/timers").body, page("Tom & Jerry&#39;s Party"));

    // Cleanup answers 204 and, unlike deleteMovie, also sends a Content-Type. It removes the
    // finished timer.
    EXPECT_EQ(roundTrip(sim->receiverPort(), get("/cleanupTimerList", "root:dreambox")),
              "HTTP/1.1 204 No Content\r\nConnection: close\r\nContent-Length: 0\r\nContent-Type: text/html; "
              "charset=utf-8\r\n\r\n");
    EXPECT_EQ(receiver("/xml/timers").body.find("FINISHED"), std::string::npos);
    // Deleting says it succeeded, whether or not a timer matched.
    for (const std::string& query :
         {"ref=" + kZdf + "&start=1&type=44&force=yes",
          "ref=" + kZdf + "&start=" + std::to_string(kTomorrow2045) + "&type=44&force=yes",
          "ref=" + kDasErste + "&start=" + std::to_string(kWorkdays20h) + "&type=32768044&force=yes"}) {
        Answer d = receiver("/deleteTimerEvent?" + query);
        EXPECT_EQ(d.header("Content-Type"), "text/html; charset=utf-8");
        EXPECT_NE(d.body.find("Timer event deleted successfully."), std::string::npos) << query;
    }
    // With all timers gone, only the separators of the page remain.
    EXPECT_EQ(receiver("/xml/timers").body,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\t<timers>\n\t\n\t\n</timers>\n\n");
}

TEST_F(DiskPagesTest, AddTimerRefusesOverlapsWithHalfOpenIntervals) {
    // Created timers stay in the list, so later cases are also checked against earlier ones.
    // Intervals are half open: a timer ending exactly at another's start does not overlap.
    const std::int64_t single = kTomorrow2045; // 20:45 to 22:35 on Thursday
    // Sunday 20:05 lies outside the repeating timer's days, so the same time of day is accepted
    // there.
    const std::int64_t sunday = 1272218400;    // 2010-04-25 20:00, outside the working-day timer's days
    const std::int64_t monday = 1272304800;    // 2010-04-26 20:00
    struct Case {
        std::string what;
        std::string query;
        std::string answer;
    } cases[] = {
        {"ends as the single timer starts", timerQuery(kZdf, single - 600, 600), kTimerCreated},
        {"starts as the single timer ends", timerQuery(kZdf, single + 6600, 60), kTimerCreated},
        {"other channel, inside", timerQuery(kDasErste, single + 60, 60), kTimerOverlaps},
        {"one second into it", timerQuery(kZdf, single - 600, 601), kTimerOverlaps},
        {"a switch timer counts too", timerQuery(kZdf, single + 6000, 60, "&channel=ZDF&action=zap"),
         kTimerOverlaps},
        {"the finished timer does not count", timerQuery(kDasErste, kYesterday1930, 60), kTimerCreated},
        {"working-day timer on a Monday", timerQuery(kZdf, monday + 300, 60), kTimerOverlaps},
        {"working-day timer on a Sunday", timerQuery(kZdf, sunday + 300, 60), kTimerCreated},
        {"right after the working-day timer", timerQuery(kZdf, monday + 900, 60), kTimerCreated},
        {"the name is looked up for a known channel", timerQuery(kZdf, single + 20000, 60, "&action=dvr"),
         kTimerCreated},
    };
    // A refusal is still 200 OK with text/html. Only the body tells created from overlapping.
    for (const Case& c : cases) {
        Answer a = receiver("/addTimerEvent?" + c.query);
        EXPECT_EQ(a.statusLine, "HTTP/1.1 200 OK") << c.what;
        EXPECT_EQ(a.header("Content-Type"), "text/html; charset=utf-8") << c.what;
        EXPECT_EQ(a.body, c.answer) << c.what;
    }
    // The last case sent no channel name, yet the stored entry shows the name looked up from the
    // reference.
    std::string list = receiver("/xml/timers").body;
    EXPECT_NE(list.find("<name>ZDF</name>\n\t</service>\n\t<event>\n\t\t<date>23.04.2010"), std::string::npos)
        << list;
    // Without a channel, a reference the receiver does not know crashes it: no answer at all.
    EXPECT_EQ(roundTrip(sim->receiverPort(),
                        get("/addTimerEvent?" +
                                timerQuery("1:0:1:9999:1:1:c00000:0:0:0:", single + 30000, 60, "&action=dvr"),
                            "root:dreambox")),
              "");
}

// "Q%2526A~Co" decodes to "Q%26A~Co", then to "Q&A~Co". "~" becomes "&" and XML escaping gives
// "Q&amp;A&amp;Co". The "(…) " prefix of the channel is dropped.
TEST_F(DiskPagesTest, AddTimerStoresWhatItWasSent) {
    // Title and channel decoded twice, "~" for "&", the channel's prefix dropped, a switch timer with
    // standby afterwards.
    EXPECT_EQ(addTimer("timer=regular&ref=" + kZdf + "&start=1272300000&duration=1800&descr=Q%2526A~Co" +
                       "&channel=(19.2E)%20ZDF&after_event=134217728&action=zap"),
              kTimerCreated);
    // Decoded twice, not more: "%252520" arrives as "%20".
    EXPECT_EQ(addTimer("timer=regular&ref=" + kZdf + "&start=1272500000&duration=60&descr=a%252520b" +
                       "&channel=ZDF&after_event=0&action=dvr"),
              kTimerCreated);
    // "%252520" → "%2520" → "%20". A third decode would have given a space.
    EXPECT_NE(receiver("/xml/timers").body.find("<description>a%20b</description>"), std::string::npos);
    // The receiver's local time, field by field, when start and duration are not both there.
    EXPECT_EQ(addTimer("timer=regular&ref=" + kDasErste +
                       "&sday=27&smonth=4&syear=2010&shour=22&smin=0&eday=27&emonth=4&eyear=2010&ehour=22"
                       "&emin=30&descr=Late&channel=Das%20Erste&action=dvr&after_event=0"),
              kTimerCreated);
    const std::string list = receiver("/xml/timers").body;
    // The stored typedata is the sent after_event plus 34 for this switch timer, while the plain
    // recording at 432 has 44.
    EXPECT_NE(list.find(timerText("SINGLE", "", "ZAP", "Standby", "ACTIVE", 134217728 + 32 + 2, kZdf, "ZDF",
                                  "26.04.2010", "18:40", 1272300000, 1800, "Q&amp;A&amp;Co")),
              std::string::npos)
        << list;
    EXPECT_NE(list.find(timerText("SINGLE", "", "DVR", "", "ACTIVE", 44, kDasErste, "Das Erste", "27.04.2010",
                                  "22:00", 1272398400, 1800, "Late")),
              std::string::npos)
        << list;
}

} // namespace
