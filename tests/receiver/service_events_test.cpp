// Reading the receiver's now-and-next page (/xml/currentservicedata) as the
// receiver really writes it.
#include "receiver/service_events.h"
#include "service_data_page.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

using namespace velmora::testing;

// Both events come from one page; the next event's endTime, 22:15, comes from its own 30 minutes
// after 21:45.
TEST(ServiceEvents, ReadsBothEventsOfTheRealPage) {
    const ServiceEvents events = parseServiceEvents(page(kTatort, kTagesthemen));
    ASSERT_TRUE(events.current);
    EXPECT_EQ(events.current->date, "21.04.2010");
    EXPECT_EQ(events.current->time, "20:15");
    EXPECT_EQ(events.current->start, 1271873700);
    EXPECT_EQ(events.current->durationMinutes, 90);
    EXPECT_EQ(events.current->title, "Tatort");
    EXPECT_EQ(events.current->details,
              "Kriminalfilm. Die Kommissare ermitteln im Fall 'Schattenland'.\nMit Ulrike Folkerts.");
    // The end is start plus minutes times 60: 1271873700 + 90 × 60 = 1271879100, and endTime adds
    // the same 90 minutes to 20:15, giving 21:45, the next event's own time.
    EXPECT_EQ(events.current->end(), 1271873700 + 90 * 60);
    EXPECT_EQ(events.current->endTime(), "21:45");
    ASSERT_TRUE(events.next);
    EXPECT_EQ(events.next->title, "Tagesthemen");
    EXPECT_EQ(events.next->time, "21:45");
    EXPECT_EQ(events.next->endTime(), "22:15");
    EXPECT_EQ(events.next->details, "");
}

TEST(ServiceEvents, MissingEventsAreEmptyNotErrors) {
    // No guide data: every element there, all empty.
    ServiceEvents events = parseServiceEvents(page(kEmpty, kEmpty));
    EXPECT_FALSE(events.current);
    EXPECT_FALSE(events.next);
    // A playing recording: a current event, an empty next one.
    events = parseServiceEvents(page(kTatort, kEmpty));
    EXPECT_TRUE(events.current);
    EXPECT_FALSE(events.next);
    // An image that writes no next event at all.
    std::string noNext = page(kTatort, kEmpty);
    // Erases from the next event's opening tag up to the closing root tag, so the page stays whole
    // with the current event alone.
    noNext.erase(noNext.find("\t<next_event>"),
                 noNext.find("</currentservicedata>") - noNext.find("\t<next_event>"));
    events = parseServiceEvents(noNext);
    EXPECT_TRUE(events.current);
    EXPECT_FALSE(events.next);
}

// Titles and details as the receiver escapes them: only '&' as "&amp;".
TEST(ServiceEvents, TextsAreReadAsTheReceiverWritesThem) {
    struct Case {
        std::string sent;
        std::string title;
    };
    // Expected titles: entity references are decoded once ("&amp;amp;" gives "&amp;"), numeric
    // ones into UTF-8, while unknown or invalid ones and bare '<', '>' and '&' stay as written;
    // bytes of invalid UTF-8 become replacement characters; control characters and runs of blanks
    // shrink to single spaces with both ends trimmed.
    const Case cases[] = {
        {"Tom &amp; Jerry", "Tom & Jerry"},
        {"Headlines <live>", "Headlines <live>"},
        {"a < b > c", "a < b > c"},
        {"Markets > Close", "Markets > Close"},
        {"<details>x</details>", "<details>x</details>"}, // looks like a tag, is a title
        {"Q&amp;A: 'Ask the Editor'", "Q&A: 'Ask the Editor'"},
        {"M\xc3\xa9t\xc3\xa9o \xe2\x80\x9e\xc3\x9c\xe2\x80\x9c",
         "M\xc3\xa9t\xc3\xa9o \xe2\x80\x9e\xc3\x9c\xe2\x80\x9c"},
        {"Caf\xe9 Noir", "Caf\xef\xbf\xbd Noir"},                   // Latin-1 byte: U+FFFD
        {"\xc3", "\xef\xbf\xbd"},                                   // cut sequence
        {"\xed\xa0\x80x", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbdx"}, // surrogate
        {"  Two\r\n  lines\tand\x01 bell\x07 ", "Two lines and bell"},
        {"&lt;b&gt; &#233;t&#xE9; &amp;amp;", "<b> \xc3\xa9t\xc3\xa9 &amp;"},
        {"AT&T &nbsp; &#0; &#xD800; & ;", "AT&T &nbsp; &#0; &#xD800; & ;"},
        {"", ""},
    };
    // Each sent text replaces only the current title, keeping the rest of kTatort.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        EventFields current = kTatort;
        current.description = c.sent;
        const ServiceEvents events = parseServiceEvents(page(current, kTagesthemen));
        ASSERT_TRUE(events.current);
        EXPECT_EQ(events.current->title, c.title);
        // Whatever the title held, the details and the next event are found.
        EXPECT_EQ(events.current->details, parseServiceEvents(page(kTatort, kEmpty)).current->details);
        ASSERT_TRUE(events.next);
        EXPECT_EQ(events.next->title, "Tagesthemen");
    }
}

TEST(ServiceEvents, DetailsKeepTheirLinesWithoutStrayBlanks) {
    EventFields current = kTatort;
    // Expected: both ends trimmed, blanks around each line dropped, CRLF read as a line break, and
    // the three empty lines collapsed to one, leaving a single blank line between "second" and
    // "last".
    current.details = "\n\t\tFirst line  \r\n  second\r\n\r\n\r\n\r\nlast &amp; end\n\t\t";
    const ServiceEvents events = parseServiceEvents(page(current, kEmpty));
    ASSERT_TRUE(events.current);
    EXPECT_EQ(events.current->details, "First line\nsecond\n\nlast & end");
}

TEST(ServiceEvents, NumbersAndTimesInTheFormsImagesWrite) {
    struct Case {
        std::string time, start, duration;
        std::string readTime;
        std::optional<std::int64_t> readStart;
        std::optional<int> readDuration;
        std::string endTime;
    };
    // Hours are padded to two digits (9:05 reads 09:05), blanks around values and inside the
    // parentheses are ignored, a bare number counts as minutes, and empty parentheses give no
    // duration and so no end time.
    const Case cases[] = {
        {"20:15", "1271873700", "(90)", "20:15", 1271873700, 90, "21:45"},
        {"9:05", "1271873700", "(5)", "09:05", 1271873700, 5, "09:10"},
        {"23:30", "1271873700", "( 90 )", "23:30", 1271873700, 90, "01:00"}, // past midnight
        {"00:00", "0", "(1440)", "00:00", 0, 1440, "00:00"},
        {" 20:15 ", " 1271873700 ", "90", "20:15", 1271873700, 90, "21:45"}, // bare minutes
        {"20:15", "1271873700", "()", "20:15", 1271873700, std::nullopt, ""},
        {"", "", "", "", std::nullopt, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time + " " + c.start + " " + c.duration);
        EventFields current = kTatort;
        current.time = c.time;
        current.start = c.start;
        current.duration = c.duration;
        const ServiceEvents events = parseServiceEvents(page(current, kEmpty));
        ASSERT_TRUE(events.current);
        EXPECT_EQ(events.current->time, c.readTime);
        EXPECT_EQ(events.current->start, c.readStart);
        EXPECT_EQ(events.current->durationMinutes, c.readDuration);
        // endTime wraps around the day: 23:30 plus 90 minutes gives 01:00, and 00:00 plus 1440
        // minutes gives 00:00 again.
        EXPECT_EQ(events.current->endTime(), c.endTime);
        // end() is expected only when both start and duration were read.
        EXPECT_EQ(events.current->end().has_value(), c.readStart && c.readDuration);
    }
}

// What is not the page, or not readable as it, is refused as a whole.
TEST(ServiceEvents, RefusesWhatIsNotThePage) {
    const std::string good = page(kTatort, kTagesthemen);
    std::string binary;
    for (int i = 0; i < 4096; ++i)
        binary += static_cast<char>((i * 7919) % 256);
    std::string huge = good;
    // Pads the valid page with 1 MiB of spaces, so the row expects refusal on size alone.
    huge.insert(huge.find("\t<audio_track>"), 1024 * 1024, ' ');
    auto with = [&](EventFields current) { return page(current, kTagesthemen); };
    EventFields badStart = kTatort, badDuration = kTatort, badTime = kTatort, lateTime = kTatort,
                badDate = kTatort;
    badStart.start = "12a";
    badDuration.duration = "(ninety)";
    badTime.time = "20.15";
    lateTime.time = "24:00";
    badDate.date = "2010-04-21";
    // Each row is the good page with one change; "unclosed title" erases the 14 characters of
    // "</description>", and "hour" uses 24:00, refused although 00:00 is read.
    const std::pair<std::string, std::string> cases[] = {
        {"empty", ""},
        {"error page", "<html><head><title>Error 404</title></head><body><h1>Error 404: Not Found</h1>"
                       "</body></html>\n"},
        {"binary", binary},
        {"1 MiB page", huge},
        {"cut short", good.substr(0, good.size() / 2)},
        {"cut before the end tag", good.substr(0, good.find("</currentservicedata>"))},
        {"unclosed title", std::string(good).erase(good.find("</description>"), 14)},
        {"start", with(badStart)},
        {"duration", with(badDuration)},
        {"time", with(badTime)},
        {"hour", with(lateTime)},
        {"date", with(badDate)},
    };
    // Every row must throw ServiceEventsError itself, not just any exception.
    for (const auto& [name, answer] : cases)
        EXPECT_THROW(parseServiceEvents(answer), ServiceEventsError) << name;
    // The unaltered page parses, so each throw above comes from that row's one change.
    EXPECT_NO_THROW(parseServiceEvents(good));
}

} // namespace
} // namespace velmora
