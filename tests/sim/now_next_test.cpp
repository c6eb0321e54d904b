// The receiver's now-and-next page: its bytes, its schedule and its switches.
#include "sim_fixture.h"

#include "lineup.h"
#include "receiver/service_events.h"

#include <ctime>
#include <optional>

using namespace simtest;

namespace {

const std::string kPage = "/xml/currentservicedata";

// 2010-04-21 18:25 UTC: Tatort on Das Erste, 20:15 to 21:45 in Berlin.
constexpr std::int64_t kGuideTime = 1271874300;

// The box's clock is the machine's local one: tests read it in Berlin.
class NowNextTest : public GuideTimeSimTest {
protected:
    // Each test starts the simulator at kGuideTime, and the byte-exact page and the schedule cases
    // below depend on that instant.
    void SetUp() override { startAt(kGuideTime); }
    // Hands the raw body to the product's parser, so tests check what a reader gets and not only
    // the bytes.
    velmora::ServiceEvents events() { return velmora::parseServiceEvents(receiver(kPage).body); }
    // Switches by position in the default lineup, sending that service's reference through the
    // control path; the index must be a valid position in the lineup's services.
    void tune(int service) {
        control("service=" +
                velmora::sim::defaultLineup().services[static_cast<std::size_t>(service)].reference);
    }
};

// Under the web lock, receiver(kPage) gets 200 while receiver(kPage, "") gets 401, so the default
// call sends accepted credentials. Headers arrive in alphabetical order and Content-Length must
// equal the received body size.
TEST_F(NowNextTest, PageHasTheReceiversLayoutAndEscaping) {
    Answer a = receiver(kPage);
    EXPECT_EQ(a.statusLine, "HTTP/1.1 200 OK");
    EXPECT_EQ(a.headerNames(), (std::vector<std::string>{"Connection", "Content-Length", "Content-Type"}));
    EXPECT_EQ(a.header("Content-Type"), "text/xml; charset=utf-8");
    EXPECT_EQ(a.header("Content-Length"), std::to_string(a.body.size()));
    // Start plus duration gives the next start: 1271873700 + 90 min (5400 s) = 1271879100. The
    // details keep their raw line break and unescaped apostrophes, and video_channels is present
    // though empty.
    EXPECT_EQ(a.body, "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
                      "<currentservicedata>\n"
                      "\t<service>\n"
                      "\t\t<name>Das Erste</name>\n"
                      "\t\t<reference>1:0:1:6dca:44d:1:c00000:0:0:0:</reference>\n"
                      "\t</service>\n"
                      "\t<audio_channels>\n"
                      "\t\t<channel>\n"
                      "\t\t\t<pid>0x0058</pid>\n"
                      "\t\t\t<selected>1</selected>\n"
                      "\t\t\t<name>Stereo</name>\n"
                      "\t\t</channel>\n"
                      "\t</audio_channels>\n"
                      "\t<audio_track>STEREO</audio_track>\n"
                      "\t<video_channels>\n"
                      "\t</video_channels>\n"
                      "\t<current_event>\n"
                      "\t\t<date>21.04.2010</date>\n"
                      "\t\t<time>20:15</time>\n"
                      "\t\t<start>1271873700</start>\n"
                      "\t\t<duration>(90)</duration>\n"
                      "\t\t<description>Tatort</description>\n"
                      "\t\t<details>Kriminalfilm. Die Kommissare ermitteln im Fall 'Schattenland'.\n"
                      "Mit Ulrike Folkerts.</details>\n"
                      "\t</current_event>\n"
                      "\t<next_event>\n"
                      "\t\t<date>21.04.2010</date>\n"
                      "\t\t<time>21:45</time>\n"
                      "\t\t<start>1271879100</start>\n"
                      "\t\t<duration>(30)</duration>\n"
                      "\t\t<description>Tagesthemen</description>\n"
                      "\t\t<details>Mit Wetter und Sport.</details>\n"
                      "\t</next_event>\n"
                      "</currentservicedata>\n");
}

// Each channel's guide: what goes over the wire and what a reader gets.
TEST_F(NowNextTest, ChannelsExerciseEscapingEncodingAndMissingGuides) {
    // sent is checked verbatim in the body, which shows how the text was escaped on the wire;
    // title and next are what the parser returns after unescaping.
    struct Case {
        int service;
        std::string sent; // part of the body as sent
        std::string title;
        std::string next; // empty: no next event
    };
    // Cases cover &amp; on the wire turning into & after parsing, UTF-8 passed through as raw
    // bytes, < and > sent unescaped yet parsed intact, and a long title that must not be cut.
    const Case cases[] = {
        {1, "<details>Arztserie: Martin Gruber &amp; seine Patienten.</details>", "Der Bergdoktor",
         "Markus Lanz"},
        {2, "<description>Journal t\xc3\xa9l\xc3\xa9vis\xc3\xa9</description>",
         "Journal t\xc3\xa9l\xc3\xa9vis\xc3\xa9", "Des chiffres & des lettres"},
        {3, "<description>Headlines <live></description>", "Headlines <live>", "Markets > Close"},
        {4, "<description>Q&amp;A: 'Ask the Editor'</description>", "Q&A: 'Ask the Editor'", "World Report"},
        {5,
         "<description>Secrets of the Deep Ocean: Creatures of the Abyss and the Scientists Who Follow Them "
         "Down</description>",
         "Secrets of the Deep Ocean: Creatures of the Abyss and the Scientists Who Follow Them Down",
         "Mountains"},
        {7, "<description>Jazz &amp; Blues</description>", "Jazz & Blues", "Nachtexpress"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Tunes before reading, so each body reflects that case's service.
        tune(c.service);
        const std::string body = receiver(kPage).body;
        // On failure the whole body is printed, so the wire bytes can be inspected.
        EXPECT_NE(body.find(c.sent), std::string::npos) << body;
        const velmora::ServiceEvents e = velmora::parseServiceEvents(body);
        // ASSERT ends the test here when an event is missing, because the lines below dereference
        // both optionals.
        ASSERT_TRUE(e.current && e.next);
        EXPECT_EQ(e.current->title, c.title);
        EXPECT_EQ(e.next->title, c.next);
    }

    // Without guide data, and without a running service, every element is there and empty.
    for (const char* service : {"1:0:1:3a9c:3fb:1:c00000:0:0:0:", "none"}) {
        // The first reference is a service without guide data and "none" leaves no service
        // running; both must give the same empty skeleton.
        SCOPED_TRACE(service);
        control(std::string("service=") + service);
        const std::string body = receiver(kPage).body;
        // The six child elements of an event, each opened and closed with nothing between, in the
        // same order and indentation as a filled event.
        const std::string empty = "\t\t<date></date>\n\t\t<time></time>\n\t\t<start></start>\n"
                                  "\t\t<duration></duration>\n\t\t<description></description>\n"
                                  "\t\t<details></details>\n";
        // Both blocks must appear back to back in full, so dropping any element, even an empty
        // one, fails the test.
        EXPECT_NE(body.find("\t<current_event>\n" + empty + "\t</current_event>\n\t<next_event>\n" + empty +
                            "\t</next_event>\n"),
                  std::string::npos)
            << body;
        const velmora::ServiceEvents e = velmora::parseServiceEvents(body);
        // The parser reports an event whose elements are all empty as absent, not as an event with
        // empty fields.
        EXPECT_FALSE(e.current);
        EXPECT_FALSE(e.next);
    }
}

// Moves the guide clock through the control path. Tatort is still current at 1271879100 - 1, and
// exactly at 1271879100 Tagesthemen is current. So an event covers its start but not its end, as
// EXPECT_LE and EXPECT_GT below require.
TEST_F(NowNextTest, ScheduleMovesWithTheClock) {
    struct Case {
        std::int64_t time;
        std::string current, currentAt, next, nextDate;
    };
    // Tagesthemen runs 30 min from 1271879100 to 1271880900, where Sportschau starts. 1271884500
    // is 3600 s later at 23:15 local, when Tatort begins again. Its 90 minutes end at 00:45, so
    // the next event carries the following date.
    const Case cases[] = {
        {1271879100 - 1, "Tatort", "20:15", "Tagesthemen", "21.04.2010"},
        {1271879100, "Tagesthemen", "21:45", "Sportschau", "21.04.2010"}, // Tatort's end
        {1271880900, "Sportschau", "22:15", "Tagesschau", "21.04.2010"},  // the round starts again
        {1271884500, "Tatort", "23:15", "Tagesthemen", "22.04.2010"},     // next one after midnight
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        control("guide_time=" + std::to_string(c.time));
        const velmora::ServiceEvents e = events();
        ASSERT_TRUE(e.current && e.next);
        EXPECT_EQ(e.current->title, c.current);
        EXPECT_EQ(e.current->time, c.currentAt);
        EXPECT_LE(*e.current->start, c.time);
        EXPECT_GT(*e.current->end(), c.time);
        EXPECT_EQ(e.next->title, c.next);
        // The next event begins where the current one ends, so the schedule has no gaps.
        EXPECT_EQ(e.next->start, e.current->end());
        EXPECT_EQ(e.next->date, c.nextDate);
    }

    // The rounds begun 100 seconds ago: Tagesschau runs since then, Tatort
    // follows; the rounds before it end where it begins.
    const std::int64_t guideTime = 1271879100;
    // guide_time is fixed first, so both guide_start shifts below are measured against the same
    // instant.
    control("guide_time=" + std::to_string(guideTime));
    control("guide_start=" + std::to_string(guideTime - 100));
    const velmora::ServiceEvents moved = events();
    ASSERT_TRUE(moved.current && moved.next);
    EXPECT_EQ(moved.current->title, "Tagesschau");
    // The current event starts exactly at guide_start, not at a slot derived from the first
    // round's times.
    EXPECT_EQ(*moved.current->start, guideTime - 100);
    EXPECT_EQ(moved.next->title, "Tatort");
    // With the anchor 100 s in the future, the event now running belongs to the preceding round
    // and must end exactly at the anchor.
    control("guide_start=" + std::to_string(guideTime + 100));
    const velmora::ServiceEvents ending = events();
    ASSERT_TRUE(ending.current && ending.next);
    EXPECT_EQ(ending.current->title, "Sportschau");
    EXPECT_EQ(*ending.current->end(), guideTime + 100);
    // Puts guide_start back to 0, so the real-clock check below runs without either shift.
    control("guide_start=0");

    // With the real clock the running event is the one on now.
    control("guide_time=0");
    // The page reads its clock at some moment between before and after. So the running event must
    // start no later than after and end later than before.
    const std::int64_t before = std::time(nullptr);
    const velmora::ServiceEvents e = events();
    const std::int64_t after = std::time(nullptr);
    ASSERT_TRUE(e.current && e.next);
    EXPECT_LE(*e.current->start, after);
    EXPECT_GT(*e.current->end(), before);
    EXPECT_EQ(e.next->start, e.current->end());
}

// Shows 401 for empty or wrong credentials under the lock and 200 once web_lock=0. now_next=0 then
// gives 404 whether or not credentials are sent.
TEST_F(NowNextTest, WebLockAndOlderImagesWithoutThePage) {
    EXPECT_EQ(receiver(kPage, "").statusLine, "HTTP/1.1 401 Unauthorized");
    EXPECT_EQ(receiver(kPage, "root:wrong").statusLine, "HTTP/1.1 401 Unauthorized");
    control("web_lock=0");
    EXPECT_EQ(receiver(kPage, "").statusLine, "HTTP/1.1 200 OK");

    control("now_next=0");
    for (const char* credentials : {"", "root:dreambox"}) {
        Answer a = receiver(kPage, credentials);
        EXPECT_EQ(a.statusLine, "HTTP/1.1 404 Not Found");
        // header() returns empty when a header is missing, so this asserts the 404 carries no
        // Content-Length at all.
        EXPECT_EQ(a.header("Content-Length"), "");
    }
    control("now_next=1");
    EXPECT_EQ(receiver(kPage).statusLine, "HTTP/1.1 200 OK");

    // Non-numeric values and a negative guide_time are refused with 400. The request carries no
    // credentials: the control path is reached through the token in the path.
    for (const char* bad : {"now_next=maybe", "guide_time=soon", "guide_time=-1", "guide_start=x"}) {
        Answer a = parse(roundTrip(sim->receiverPort(), get("/_sim/" + sim->controlToken() + "/set?" + bad)));
        EXPECT_EQ(a.statusLine, "HTTP/1.1 400 Bad Request") << bad;
    }
    // The same settings from the command line. --no-now-next clears nowNext, and the times are
    // stored as given; 1271874300 is kGuideTime.
    auto parsed = velmora::sim::parseArguments(
        {"--no-now-next", "--guide-time", "1271874300", "--guide-start", "1271874000"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.behaviour.guideStart, 1271874000);
    EXPECT_FALSE(parsed.options.behaviour.nowNext);
    EXPECT_EQ(parsed.options.behaviour.guideTime, kGuideTime);
}

} // namespace
