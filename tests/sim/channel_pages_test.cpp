// The receiver's channel lists, zapping and what follows it, and the guide of
// one channel: their bytes, their cases and their switches.
#include "sim_fixture.h"

#include "lineup.h"

#include <ctime>
#include <optional>
#include <thread>

using namespace simtest;

namespace {

// Service-list queries for the TV bouquets and the radio bouquets.
const std::string kTvList = "/xml/services?mode=0&submode=4";
const std::string kRadioList = "/xml/services?mode=1&submode=5";
const std::string kDasErste = "1:0:1:6dca:44d:1:c00000:0:0:0:";
const std::string kZdf = "1:0:1:6d66:437:1:c00000:0:0:0:";
// The exact bytes every zap gets back, whatever the reference.
const std::string kZapAnswer = "HTTP/1.1 204 No Content\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";

// 2010-04-21 18:25 UTC: Tatort on Das Erste, 20:15 to 21:45 in Berlin.
constexpr std::int64_t kGuideTime = 1271874300;

// Each test starts the simulator at kGuideTime. Das Erste is the running channel, which the zap
// cases restore before each case.
class ChannelPagesTest : public GuideTimeSimTest {
protected:
    void SetUp() override { startAt(kGuideTime); }
    // Sends the zap request with the receiver's credentials through roundTrip and returns the raw
    // answer, status line and headers included, for comparison with kZapAnswer.
    std::string zap(const std::string& reference) {
        return roundTrip(sim->receiverPort(), get("/cgi-bin/zapTo?path=" + reference, "root:dreambox"));
    }
    // Reads the simulator's state through its control path, which carries the control token.
    std::string state() { return receiver("/_sim/" + sim->controlToken() + "/state", "").body; }
    // Takes the text after "\"streams_cut\":" (14 characters) up to the next comma, so
    // ...\"streams_cut\":3,... gives "3". Tests only check whether it changed across a zap.
    std::string streamsCut() {
        std::string s = state();
        std::size_t at = s.find("\"streams_cut\":") + 14;
        return s.substr(at, s.find(',', at) - at);
    }
    // /video.m3u holds one URL; only the part after its last '/' is compared.
    std::string playlist() {
        std::string url = receiver("/video.m3u").body;
        return url.substr(url.rfind('/') + 1);
    }
};

// Exactly these headers in this order; empty credentials get 401.
TEST_F(ChannelPagesTest, RadioBouquetsComeAsTheReceiverWritesThem) {
    Answer a = receiver(kRadioList);
    EXPECT_EQ(a.statusLine, "HTTP/1.1 200 OK");
    EXPECT_EQ(a.headerNames(), (std::vector<std::string>{"Connection", "Content-Length", "Content-Type"}));
    EXPECT_EQ(a.header("Content-Type"), "text/xml; charset=utf-8");
    EXPECT_EQ(a.header("Content-Length"), std::to_string(a.body.size()));
    // No indentation, no line end after the root.
    EXPECT_EQ(a.body, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<unknowns>\n"
                      "<unknown><reference>4097:7:0:33fc8:0:0:0:0:0:0:/var/tuxbox/config/enigma/"
                      "userbouquet.33fc8.radio</reference><name>Radio</name>\n"
                      "<service><reference>1:0:2:6dd1:44d:1:c00000:0:0:0:</reference><name>Radio Velmora "
                      "FM</name><provider>ARD</provider><orbital_position>192</orbital_position></service>\n"
                      "</unknown>\n</unknowns>");
    EXPECT_EQ(receiver(kRadioList, "").statusLine, "HTTP/1.1 401 Unauthorized");
}

// Checks fragments rather than the whole page.
TEST_F(ChannelPagesTest, TvBouquetsCarryTheFirmwaresQuirks) {
    const std::string page = receiver(kTvList).body;
    for (const char* part : {
             // Names escaped twice, the emphasis bytes removed.
             "<name>Filme &amp;amp; Serien</name>",
             "<name>Film &amp;amp; Kino</name><provider>Beispiel</provider>",
             "<reference>1:0:1:2ef5:441:1:c00000:0:0:0:</reference><name>Kino Klassik</name>",
             // Markers, with flags 64, and an entry the receiver cannot name.
             "\n<service><reference>1:64:1:0:0:0:0:0:0:0:</reference><name>--- Nachrichten "
             "---</name></service>\n"
             "<service><reference>1:0:1:1c2f:7e5:1:c00000:0:0:0:</reference><name>News</name>",
             "\n<service><reference>1:0:1:7a12:3f2:1:c00000:0:0:0:</reference></service>\n",
             "<name>--- Serien &amp;amp; Shows ---</name></service>\n</bouquet>",
             // An empty bouquet at the end.
             "<name>Leer</name>\n</bouquet>\n</bouquets>",
         })
        EXPECT_NE(page.find(part), std::string::npos) << part;
    // None of the removed bytes, no tab and no radio channel. The page ends with the root's
    // closing tag, with no line end after it.
    EXPECT_EQ(page.find("\xc2\x86"), std::string::npos);
    EXPECT_EQ(page.find("\t"), std::string::npos);
    EXPECT_EQ(page.find("Radio Velmora"), std::string::npos);
    EXPECT_EQ(page.substr(page.size() - 11), "</bouquets>");
}

// An empty list is only the XML declaration and the root's opening and closing tags, with one line
// end between them. The mode=x case falls to the same bouquet list as mode 0.
TEST_F(ChannelPagesTest, OtherListsFollowTheMisreadTable) {
    const struct {
        std::string query;
        std::string root;
        bool empty;
    } cases[] = {
        {"mode=1&submode=4", "bouquets", false}, // the radio providers, not the user's bouquets
        {"mode=3&submode=1", "movies", true},
        {"mode=0&submode=3", "providers", true},
        {"", "satellites", true}, // the defaults: mode 0, submode 2
        {"mode=x&submode=4", "bouquets", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const std::string page = receiver("/xml/services?" + c.query).body;
        const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + c.root + ">";
        EXPECT_EQ(page.substr(0, head.size()), head);
        EXPECT_EQ(page == head + "\n</" + c.root + ">", c.empty) << page;
    }
    // The radio providers list contains the radio channel.
    EXPECT_NE(receiver("/xml/services?mode=1&submode=4").body.find("1:0:2:6dd1:44d:1:c00000:0:0:0:"),
              std::string::npos);
}

// Every bouquet and service of the default lineup must appear quoted in the zap page and as a
// <reference> in one of the two lists.
TEST_F(ChannelPagesTest, ListsAndZapPageNameTheSameBouquetsAndChannels) {
    const std::string zapPage = receiver("/body?mode=zap&zapmode=0&zapsubmode=4").body;
    const std::string lists = receiver(kTvList).body + receiver(kRadioList).body;
    for (const auto& bouquet : velmora::sim::defaultLineup().bouquets) {
        EXPECT_NE(zapPage.find("\"" + bouquet.reference + "\""), std::string::npos) << bouquet.name;
        EXPECT_NE(lists.find("<reference>" + bouquet.reference + "</reference>"), std::string::npos)
            << bouquet.name;
    }
    for (const auto& service : velmora::sim::defaultLineup().services) {
        EXPECT_NE(zapPage.find("\"" + service.reference + "\""), std::string::npos) << service.name;
        EXPECT_NE(lists.find("<reference>" + service.reference + "</reference>"), std::string::npos)
            << service.name;
    }
}

// Each case restarts from Das Erste; the repeat case switches to ZDF first, so the zap targets the
// running channel and still cuts the stream. The escaped reference decodes twice (%25, then %3a)
// into Das Erste's. Bouquets and malformed references change nothing and cut nothing. An unknown
// channel or a marker becomes current with getcurrent -1, and an unserved type leaves an error
// text as the current service.
TEST_F(ChannelPagesTest, ZapAnswers204AlwaysAndChangesWhatItShould) {
    const struct {
        const char* what;
        std::string reference;
        std::string currentService; // afterwards
        std::string getcurrent;
        bool cutsStream;
    } cases[] = {
        {"a channel", kZdf, kZdf, "ZDF", true},
        {"the same channel again", kZdf, kZdf, "ZDF", true},
        {"a reference sent escaped", "1%253a0%253a1%253a6dca%253a44d%253a1%253ac00000%253a0%253a0%253a0%253a",
         kDasErste, "Das Erste", true},
        {"a bouquet", "4097:7:0:33fc6:0:0:0:0:0:0:/var/tuxbox/config/enigma/userbouquet.33fc6.tv", kDasErste,
         "Das Erste", false},
        {"no reference at all", "rubbish", kDasErste, "Das Erste", false},
        {"a reference without its last colon", "1:0:1:6d66:437:1:c00000:0:0", kDasErste, "Das Erste", false},
        {"a channel the receiver does not know",
         "1:0:1:7a12:3f2:1:c00000:0:0:0:", "1:0:1:7a12:3f2:1:c00000:0:0:0:", "-1", true},
        {"a marker", "1:64:1:0:0:0:0:0:0:0:", "1:64:1:0:0:0:0:0:0:0:", "-1", true},
        {"a type no handler serves", "9:0:1:0:0:0:0:0:0:0:", "E:no service running", "-1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        control("service=" + kDasErste);
        if (std::string(c.what) == "the same channel again")
            control("service=" + kZdf);
        const std::string cutBefore = streamsCut();
        EXPECT_EQ(zap(c.reference), kZapAnswer);
        Answer current = receiver("/cgi-bin/currentService");
        EXPECT_EQ(current.body, c.currentService);
        EXPECT_EQ(current.headerNames(), (std::vector<std::string>{"Connection", "Content-Length"}));
        EXPECT_EQ(receiver("/channels/getcurrent").body, c.getcurrent);
        // A changed counter means the running stream was cut.
        EXPECT_EQ(streamsCut() != cutBefore, c.cutsStream);
    }
}

// Two references are locked, comma-separated; an empty value clears the list.
TEST_F(ChannelPagesTest, LockedChannelIsRefusedWithTheSameAnswer) {
    control("locked=" + kZdf + ",1:0:1:1c2f:7e5:1:c00000:0:0:0:");
    const std::string cutBefore = streamsCut();
    EXPECT_EQ(zap(kZdf), kZapAnswer);
    EXPECT_EQ(receiver("/cgi-bin/currentService").body, kDasErste);
    // The playlist still shows Das Erste's values.
    EXPECT_EQ(playlist(), "0,0064,00a2,0058");
    // The running stream was cut all the same.
    EXPECT_NE(streamsCut(), cutBefore);
    control("locked=");
    EXPECT_EQ(zap(kZdf), kZapAnswer);
    EXPECT_EQ(receiver("/cgi-bin/currentService").body, kZdf);
}

// A long PMT delay keeps the new channel's PIDs pending, shown as ffffffff. The last field keeps
// its value from before the zap. Once the delay is cleared, the next read gives full values
// without a new zap.
TEST_F(ChannelPagesTest, PlaylistShowsUnknownPidsAndTheOldAudioUntilThePmtIsRead) {
    control("pmt_delay_ms=600000");
    EXPECT_EQ(zap(kZdf), kZapAnswer);
    // The name and the reference change at once; the PIDs do not.
    EXPECT_EQ(receiver("/channels/getcurrent").body, "ZDF");
    EXPECT_EQ(playlist(), "0,ffffffff,ffffffff,0058");
    // A radio channel has no video PID to wait for.
    EXPECT_EQ(zap("1:0:2:6dd1:44d:1:c00000:0:0:0:"), kZapAnswer);
    EXPECT_EQ(playlist(), "0,ffffffff,0078");
    // The PMT has come.
    control("pmt_delay_ms=0");
    EXPECT_EQ(playlist(), "0,006b,0064,01ff");
    EXPECT_EQ(zap(kZdf), kZapAnswer);
    EXPECT_EQ(playlist(), "0,0065,006e,0078");
}

// The zap runs on its own thread because its answer is held for recording_ms. The main thread's
// request is answered meanwhile, and join waits for the zap's answer before the service is checked
// again.
TEST_F(ChannelPagesTest, RecordingReceiverHoldsTheZapAnswerAndServesMeanwhile) {
    control("recording_ms=3000");
    std::string answer;
    std::thread zapping([&] { answer = zap(kZdf); });
    // Asked while the question waits on the TV: nothing has changed yet.
    EXPECT_EQ(receiver("/cgi-bin/currentService").body, kDasErste);
    zapping.join();
    EXPECT_EQ(answer, kZapAnswer);
    EXPECT_EQ(receiver("/cgi-bin/currentService").body, kZdf);
}

// entries=2 gives the two events around kGuideTime. Tagesschau starts at 1271872800 and lasts 900
// s, ending at 1271873700 when Tatort starts. Tatort's 5400 s run to 1271879100, so kGuideTime,
// 1271874300, falls inside it.
TEST_F(ChannelPagesTest, GuidePageOfOneChannel) {
    Answer a = receiver("/xml/serviceepg?ref=" + kDasErste + "&entries=2");
    EXPECT_EQ(a.statusLine, "HTTP/1.1 200 OK");
    // An HTML content type, although the body is XML.
    EXPECT_EQ(a.header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(a.header("Content-Length"), std::to_string(a.body.size()));
    // The finished Tagesschau first, then Tatort on air; durations in seconds.
    EXPECT_EQ(a.body,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<?xml-stylesheet type=\"text/xsl\" href=\"/xml/serviceepg.xsl\"?>\n"
              "<service_epg>\n\t<service>\n"
              "\t\t<reference>1:0:1:6dca:44d:1:c00000:0:0:0:</reference>\n"
              "\t\t<name>Das Erste</name>\n\t</service>\n"
              "\t<event id=\"0\">\n\t<date>21.04.2010</date>\n\t<time>20:00</time>\n"
              "\t<duration>900</duration>\n\t<description>Tagesschau</description>\n"
              "\t<genre>n/a</genre>\n\t<genrecategory>00</genrecategory>\n\t<start>1271872800</start>\n"
              "\t<details>Nachrichten aus dem In- und Ausland.</details>\n</event>\n"
              "<event id=\"1\">\n\t<date>21.04.2010</date>\n\t<time>20:15</time>\n"
              "\t<duration>5400</duration>\n\t<description>Tatort</description>\n"
              "\t<genre>n/a</genre>\n\t<genrecategory>00</genrecategory>\n\t<start>1271873700</start>\n"
              "\t<details>Kriminalfilm. Die Kommissare ermitteln im Fall 'Schattenland'.\n"
              "Mit Ulrike Folkerts.</details>\n</event>\n\n</service_epg>\n");
    // What follows the service block when a channel has no events.
    const std::string noEvents = "\t</service>\n\t\n</service_epg>\n";
    const std::string sport = receiver("/xml/serviceepg?ref=1:0:1:3a9c:3fb:1:c00000:0:0:0:").body;
    EXPECT_NE(sport.find("<name>Sport 1</name>\n" + noEvents), std::string::npos) << sport;
    // An unknown channel keeps the placeholders in place of its reference and name.
    const std::string unknown = receiver("/xml/serviceepg?ref=1:0:1:7a12:3f2:1:c00000:0:0:0:").body;
    EXPECT_NE(unknown.find("<reference>#REFERENCE#</reference>\n\t\t<name>#NAME#</name>\n" + noEvents),
              std::string::npos)
        << unknown;
    // Escaped titles; without a reference, the running channel.
    control("service=1:0:1:1234:3f2:1:c00000:0:0:0:");
    // Without a ref the page shows the running channel. The title is escaped once, the channel
    // name not at all.
    const std::string film = receiver("/xml/serviceepg?entries=1").body;
    EXPECT_NE(film.find("<description>Filmtipp: 'Kino &amp; Co'</description>"), std::string::npos) << film;
    EXPECT_NE(film.find("<name>Film & Kino</name>"), std::string::npos) << film;
}

TEST_F(ChannelPagesTest, GuideEntriesAreHonouredOrIgnoredAsTheBuildDoes) {
    // Counts the occurrences of "<event id=" in Das Erste's guide page.
    auto events = [this](const std::string& query) {
        const std::string page = receiver("/xml/serviceepg?ref=" + kDasErste + query).body;
        std::size_t count = 0;
        for (std::size_t at = 0; (at = page.find("<event id=", at)) != std::string::npos; ++at)
            ++count;
        return count;
    };
    EXPECT_EQ(events("&entries=0"), 0u);
    EXPECT_EQ(events("&entries=3"), 3u);
    // A day of a three-hour round, from the finished event on.
    const std::size_t all = events("");
    EXPECT_GT(all, 30u);
    // With this switch set, entries is ignored and the full list comes back.
    control("epg_entries=0");
    EXPECT_EQ(events("&entries=3"), all);
}

} // namespace
