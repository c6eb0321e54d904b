// Reading the receiver's recordings list, its movie playlist and its timer
// list, what its answer to a new timer means, the overlap check before one is
// sent and the requests that add and delete one.
#include "receiver/receiver_recordings.h"
#include "receiver/receiver_timers.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace velmora {
namespace {} // namespace

// Checks the helpers that read and build the receiver's pages, with no network. Fixed XML samples
// go through parseRecordingList and parseTimerList, single answers go through movieStreamUrl and
// classifyTimerAnswer, and hand-made timers go through findTimerConflict. The path builders are
// compared with exact expected strings, which pins down how each one percent-encodes. PrintTo sits
// in velmora, outside the anonymous namespace, so Google Test finds it by argument lookup and
// prints every field of a ReceiverTimer when a comparison fails.
void PrintTo(const ReceiverTimer& t, std::ostream* out) {
    *out << "{" << t.repeating << " " << t.typeData << " " << static_cast<int>(t.action) << " "
         << static_cast<int>(t.state) << " '" << t.afterwards << "' '" << t.reference << "' '" << t.channel
         << "' '" << t.title << "' " << t.start << " " << t.duration << " " << t.utcOffset << "}";
}

namespace {

// Every sample page begins with this declaration.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// The firmware's sample (January 2006 names, a title with '&'), a recording
// rebuilt from its file, a later build's name, a title with '<', and entries
// that are no recordings.
const std::string kRecordings =
    kDeclaration +
    "<movies>\n"
    "<service><reference>1:0:1:6dca:44d:1:c00000:0:0:0:/hdd/movie/Das Erste - Tagesschau - "
    "15_01_06.ts</reference>"
    "<name>Tagesschau</name><orbital_position>192</orbital_position></service>\n"
    "<service><reference>1:0:1:2ef4:441:1:c00000:0:0:0:/hdd/movie/ProSieben - Tom &amp; Jerry - 14_01_06.ts"
    "</reference><name>Tom &amp;amp; Jerry</name><orbital_position>192</orbital_position></service>\n"
    "<service><reference>1:0:1:0:0:0:0:0:0:0:/hdd/movie/07-08-01 - ZDF - heute.ts</reference>"
    "<name>07-08-01 - ZDF - heute</name></service>\n"
    "<service><reference>1:0:1:6d66:437:1:c00000:0:0:0:/hdd/movie/x.ts</reference>"
    "<name>a <b> \xc2\x86"
    "c</name></service>\n"
    "<service><reference>1:0:1:6d66:437:1:c00000:0:0:0:/hdd/movie/no title.ts</reference></service>\n"
    "<service><reference>1:0:1:6d66:437:1:c00000:0:0:0:</reference><name>A live channel</name></service>\n"
    "<service><reference>4097:7:0:1:0:0:0:0:0:0:/hdd/movie/recordings.epl</reference><name>List</name>"
    "</service>\n"
    "<service><reference>1:0:1:6d66:437:1:c00000:0:0:0:/hdd/movie/sub/x.ts</reference><name>Sub</name>"
    "</service>\n"
    "</movies>";

TEST(RecordingList, ReadsTitlesFilesChannelsAndDates) {
    // Five of the eight entries are recordings. The live channel without a file, the entry whose
    // reference starts with 4097 and the file in a subfolder are dropped. Channel and date come
    // from two file name patterns: a trailing 15_01_06 gives 2006-01-15, and a leading 07-08-01
    // gives 2007-08-01. x.ts fits neither and gets empty ones.
    const std::vector<ReceiverRecording> list = parseRecordingList(kRecordings);
    // Fields run reference, title, file, channel, date. The doubly escaped '&amp;amp;' comes out
    // as one '&'. The raw '<b>' stays in the title, while the two bytes after the blank are
    // dropped. An entry without a name takes its file name without '.ts'.
    const std::vector<ReceiverRecording> expected = {
        {"1:0:1:6dca:44d:1:c00000:0:0:0:/hdd/movie/Das Erste - Tagesschau - 15_01_06.ts", "Tagesschau",
         "Das Erste - Tagesschau - 15_01_06.ts", "Das Erste", "2006-01-15"},
        {"1:0:1:2ef4:441:1:c00000:0:0:0:/hdd/movie/ProSieben - Tom & Jerry - 14_01_06.ts", "Tom & Jerry",
         "ProSieben - Tom & Jerry - 14_01_06.ts", "ProSieben", "2006-01-14"},
        {"1:0:1:0:0:0:0:0:0:0:/hdd/movie/07-08-01 - ZDF - heute.ts", "07-08-01 - ZDF - heute",
         "07-08-01 - ZDF - heute.ts", "ZDF", "2007-08-01"},
        {"1:0:1:6d66:437:1:c00000:0:0:0:/hdd/movie/x.ts", "a <b> c", "x.ts", "", ""},
        {"1:0:1:6d66:437:1:c00000:0:0:0:/hdd/movie/no title.ts", "no title", "no title.ts", "", ""},
    };
    EXPECT_EQ(list, expected);
    // An empty movies element is a valid empty list, not an error.
    EXPECT_TRUE(parseRecordingList(kDeclaration + "<movies>\n</movies>").empty());
}

// Each page must throw RecordingListError instead of yielding a shorter list: an error page, the
// wrong root, half a page, an unclosed service, nothing at all, or padding that pushes the page
// past kMaxRecordingListSize.
TEST(RecordingList, RefusesWhatIsNoList) {
    const struct {
        const char* what;
        std::string page;
    } cases[] = {
        {"an error page",
         "<html><head><title>Error 404</title></head><body><h1>Error 404: Not Found</h1></body></html>\n"},
        {"the TV bouquets", kDeclaration + "<bouquets>\n</bouquets>"},
        {"cut short", kRecordings.substr(0, kRecordings.size() / 2)},
        {"an entry not closed", kDeclaration +
                                    "<movies>\n<service><reference>1:0:1:1:1:1:0:0:0:0:/hdd/movie/a.ts"
                                    "</reference>\n</movies>"},
        {"empty", ""},
        {"too large", kDeclaration + "<movies>" + std::string(kMaxRecordingListSize, ' ') + "</movies>"},
    };
    for (const auto& c : cases)
        EXPECT_THROW(parseRecordingList(c.page), RecordingListError) << c.what;
}

// movieStreamUrl keeps the line's port and path, puts the given host in place of the receiver's
// address, and percent-encodes raw blanks; any other shape gives no URL.
TEST(MoviePlaylist, NamesTheRecordingOnTheReceiversAddress) {
    const struct {
        std::string line;
        std::optional<std::string> url;
    } cases[] = {
        {"http://192.168.0.5:31342/hdd/movie/Das%20Erste%20-%20Tagesschau%20-%2015_01_06.ts",
         "http://box.local:31342/hdd/movie/Das%20Erste%20-%20Tagesschau%20-%2015_01_06.ts"},
        // January 2006 builds send the blanks raw; a line end is tolerated.
        {"http://192.168.0.5:31342/hdd/movie/Das Erste - Tagesschau.ts\r\n",
         "http://box.local:31342/hdd/movie/Das%20Erste%20-%20Tagesschau.ts"},
        // A reference without the movie folder is glued to the port.
        {"http://192.168.0.5:314421:0:1:6dca:44d:1:c00000:0:0:0:", std::nullopt},
        {"http://192.168.0.5:31342/hdd/movie/", std::nullopt},
        {"http://192.168.0.5/hdd/movie/a.ts", std::nullopt},
        {"rtsp://192.168.0.5:31342/hdd/movie/a.ts", std::nullopt},
        {"http://192.168.0.5:31342/hdd/movie/a.ts\nhttp://other:1/hdd/movie/b.ts", std::nullopt},
        {"", std::nullopt},
    };
    // Rejected cases are a reference glued to the port, the movie folder with no file, no port, a
    // scheme other than http, two lines and an empty answer.
    for (const auto& c : cases)
        EXPECT_EQ(movieStreamUrl(c.line, "box.local"), c.url) << c.line;
    // The playlist path encodes a blank as %20 and '&' as %26 but keeps colons and slashes; the
    // delete path turns '+' into %2B.
    EXPECT_EQ(moviePlaylistPath("1:0:1:6dca:44d:1:c00000:0:0:0:/hdd/movie/A & B.ts"),
              "/movie.m3u?ref=1:0:1:6dca:44d:1:c00000:0:0:0:/hdd/movie/A%20%26%20B.ts");
    EXPECT_EQ(deleteRecordingPath("1:0:1:6dca:44d:1:c00000:0:0:0:/hdd/movie/a+b.ts"),
              "/cgi-bin/deleteMovie?ref=1:0:1:6dca:44d:1:c00000:0:0:0:/hdd/movie/a%2Bb.ts");
}

TEST(RecordingFiles, DownloadPathAndCopyName) {
    const struct {
        std::string file;
        std::string path;
        std::string name;
    } cases[] = {
        {"07-08-01 - Das Erste - Tom _ Jerry.ts",
         "/rootX/hdd/movie/07-08-01%20-%20Das%20Erste%20-%20Tom%20_%20Jerry.ts",
         "07-08-01 - Das Erste - Tom _ Jerry"},
        // '+' would arrive as a blank, '%' and '#' would end or change the path.
        {"a+b%c#d.ts", "/rootX/hdd/movie/a%2Bb%25c%23d.ts", "a+b%c#d"},
        {"M\xc3\xa9t\xc3\xa9o.ts", "/rootX/hdd/movie/M%C3%A9t%C3%A9o.ts", "M\xc3\xa9t\xc3\xa9o"},
        // Nothing of a name reaches outside the chosen folder or trips a file system.
        {"..\\..\\boot.ini", "/rootX/hdd/movie/..%5C..%5Cboot.ini", "boot.ini"},
        {"a:b*c?\"d<e>f|g\x01.ts", "/rootX/hdd/movie/a%3Ab%2Ac%3F%22d%3Ce%3Ef%7Cg%01.ts", "a_b_c__d_e_f_g_"},
        {"...", "/rootX/hdd/movie/...", "recording"},
    };
    for (const auto& c : cases) {
        ReceiverRecording r;
        r.file = c.file;
        EXPECT_EQ(recordingDownloadPath(r), c.path) << c.file;
        EXPECT_EQ(recordingCopyName(r), c.name) << c.file;
    }
}

// The firmware's sample of /xml/timers (January 2006 build): a repeating
// recording on working days, a finished switch timer, a recording with
// standby afterwards whose title has '&' and an apostrophe.
std::string timerList(const std::string& party) {
    // Builds one timer element from its thirteen texts in the tab-indented layout of the sample.
    auto timer = [](const std::string& type, const std::string& days, const std::string& action,
                    const std::string& post, const std::string& status, const std::string& typedata,
                    const std::string& reference, const std::string& name, const std::string& date,
                    const std::string& time, const std::string& start, const std::string& duration,
                    const std::string& description) {
        return "<timer>\n\t<type>" + type + "</type>\n\t<days>" + days + "</days>\n\t<action>" + action +
               "</action>\n\t<postaction>" + post + "</postaction>\n\t<status>" + status +
               "</status>\n\t<typedata>" + typedata + "</typedata>\n\t<service>\n\t\t<reference>" +
               reference + "</reference>\n\t\t<name>" + name +
               "</name>\n\t</service>\n\t<event>\n\t\t<date>" + date + "</date>\n\t\t<time>" + time +
               "</time>\n\t\t<start>" + start + "</start>\n\t\t<duration>" + duration +
               "</duration>\n\t\t<description>" + description + "</description>\n\t</event>\n</timer>\n";
    };
    // Four timers, some separated by blank lines and some not. The third one's reference is
    // percent-encoded, and the fourth one's action is '&nbsp;'.
    return kDeclaration + "\t<timers>\n\t" +
           timer("REPEATING", "Mo Tue Wed Thu Fr ", "DVR", "", "ACTIVE", "32768044",
                 "1:0:1:6dca:44d:1:c00000:0:0:0:", "Das Erste", "15.01.2006", "20:00", "1137351600", "900",
                 "Tagesschau") +
           "\n\t" +
           timer("SINGLE", "", "ZAP", "", "FINISHED", "258", "1:0:1:6dca:44d:1:c00000:0:0:0:", "Das Erste",
                 "14.01.2006", "20:00", "1137265200", "60", "Sportschau") +
           timer("SINGLE", "", "DVR", "Standby", "ACTIVE", "134217772",
                 "1:0:1:2ef4:441:1:c00000:0:0:0:%2fhdd%2fa%20b%c3%a9", "ProSieben", "16.01.2006", "20:45",
                 "1137440700", "6600", party) +
           timer("SINGLE", "", "&nbsp;", "", "ERROR", "516", "1:0:1:2ef4:441:1:c00000:0:0:0:", "ProSieben",
                 "17.01.2006", "20:45", "1137527100", "60", "x") +
           "\n</timers>\n\n";
}

TEST(TimerList, ReadsBothEscapings) {
    // The utcOffset of 3600 follows from each timer's local date and time against its start: 20:00
    // on 15.01.2006 against 1137351600, which is 19:00 UTC, is one hour. ACTIVE reads as Waiting,
    // FINISHED as Finished, ERROR as Failed, and the '&nbsp;' action as Other.
    const std::vector<ReceiverTimer> expected = {
        {true, 32768044, TimerAction::Record, TimerState::Waiting, "",
         "1:0:1:6dca:44d:1:c00000:0:0:0:", "Das Erste", "Tagesschau", 1137351600, 900, 3600},
        {false, 258, TimerAction::Switch, TimerState::Finished, "",
         "1:0:1:6dca:44d:1:c00000:0:0:0:", "Das Erste", "Sportschau", 1137265200, 60, 3600},
        {false, 134217772, TimerAction::Record, TimerState::Waiting, "Standby",
         "1:0:1:2ef4:441:1:c00000:0:0:0:/hdd/a b\xc3\xa9", "ProSieben", "Tom & Jerry's Party", 1137440700,
         6600, 3600},
        {false, 516, TimerAction::Other, TimerState::Failed, "",
         "1:0:1:2ef4:441:1:c00000:0:0:0:", "ProSieben", "x", 1137527100, 60, 3600},
    };
    // The title must read the same whether the apostrophe's character reference arrives escaped
    // once or with every '&' escaped a second time.
    EXPECT_EQ(parseTimerList(timerList("Tom & Jerry&#39;s Party")), expected);
    EXPECT_EQ(parseTimerList(timerList("Tom &amp; Jerry&amp;#39;s Party")), expected);
    // Bits 1 to 5 are set, one for each of the five days listed in the days element.
    EXPECT_EQ(expected[0].weekdays(), 0b0111110);
    EXPECT_TRUE(parseTimerList(kDeclaration + "\t<timers>\n\t\n\t\n</timers>\n\n").empty());
    // Each page must throw TimerListError: an error page, a list cut at 400 characters, the
    // recordings root, a timer left unclosed and an empty string.
    for (const std::string& page : {std::string("<html><body>Error 404</body></html>"),
                                    timerList("x").substr(0, 400), kDeclaration + "<movies>\n</movies>",
                                    kDeclaration + "<timers><timer><start>1</start></timers>", std::string()})
        EXPECT_THROW(parseTimerList(page), TimerListError) << page;
}

// The trailing line end is trimmed, runs of white space become single blanks, and text over 300
// characters is cut to 300 plus '...'. Only the two exact receiver sentences get a kind other than
// Unknown.
TEST(TimerAnswer, TellsCreatedOverlapsAndAnythingElseAsItIs) {
    using Kind = TimerAnswer::Kind;
    const struct {
        std::string body;
        Kind kind;
        std::string text;
    } cases[] = {
        {"Timer event was created successfully.", Kind::Created, "Timer event was created successfully."},
        {"Timer event was created successfully.\n", Kind::Created, "Timer event was created successfully."},
        {"Timer event could not be added because time of the event overlaps with an already existing event.",
         Kind::Overlaps,
         "Timer event could not be added because time of the event overlaps with an already existing event."},
        {"Timer event could not be added.", Kind::Unknown, "Timer event could not be added."},
        {"<html>\n\t<body>\n\t\tPlease wait...\n\t</body>\n</html>\n", Kind::Unknown,
         "<html> <body> Please wait... </body> </html>"},
        {"", Kind::Unknown, ""},
        {std::string(400, 'x'), Kind::Unknown, std::string(300, 'x') + "..."},
    };
    for (const auto& c : cases) {
        const TimerAnswer answer = classifyTimerAnswer(c.body);
        EXPECT_EQ(answer.kind, c.kind) << c.body;
        EXPECT_EQ(answer.text, c.text) << c.body;
    }
}

// Intervals are half-open, so ending at a timer's start or starting at its end is no conflict.
// Finished and failed timers never conflict, and the repeating one conflicts only on the days its
// mask sets, in any week.
TEST(TimerConflict, HalfOpenIntervalsAndRepeatingDaysOnTheReceiversClock) {
    // The sample's timers: the working-day recording at 20:00 in Berlin (19:00 UTC in winter).
    const std::vector<ReceiverTimer> timers = parseTimerList(timerList("Party"));
    constexpr std::int64_t kParty = 1137440700;         // Monday 16 January 2006, 20:45 to 22:35 local
    constexpr std::int64_t kSunday19h = 1137351600 + 0; // Sunday 15 January 2006, 19:00 UTC
    constexpr std::int64_t kDay = 86400;
    // 24 days after Sunday is a Wednesday, and 899 reaches the last second of the 900-second
    // timer. Friday 12:00 UTC plus one day covers Friday 19:00, but Saturday 00:00 UTC plus two
    // days ends at Monday 00:00, before Monday's 19:00.
    const struct {
        const char* what;
        std::int64_t start;
        std::int64_t duration;
        std::optional<std::int64_t> conflict; // the start of the timer in the way
    } cases[] = {
        {"ends as the party starts", kParty - 600, 600, std::nullopt},
        {"starts as the party ends", kParty + 6600, 60, std::nullopt},
        {"one second into the party", kParty - 600, 601, kParty},
        {"inside the party", kParty + 60, 60, kParty},
        {"the finished switch timer", 1137265200, 60, std::nullopt},
        {"the failed timer", 1137527100, 60, std::nullopt},
        {"the working days on a Sunday", kSunday19h, 60, std::nullopt},
        {"the working days on a Monday", kSunday19h + kDay + 300, 60, 1137351600},
        {"the working days on a Wednesday, weeks later", kSunday19h + 24 * kDay + 899, 1, 1137351600},
        {"right after it on a Tuesday", kSunday19h + 2 * kDay + 900, 60, std::nullopt},
        {"ending as it starts on a Tuesday", kSunday19h + 2 * kDay - 3600, 3600, std::nullopt},
        {"a whole day from Friday noon", kSunday19h + 5 * kDay - 7 * 3600, kDay, 1137351600},
        {"Saturday and Sunday whole", kSunday19h + 6 * kDay - 19 * 3600, 2 * kDay, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<ReceiverTimer> conflict = findTimerConflict(timers, c.start, c.duration);
        // A case passes when the start of the conflicting timer, or the absence of one, matches
        // the expected value.
        EXPECT_EQ(conflict ? std::optional<std::int64_t>(conflict->start) : std::nullopt, c.conflict)
            << c.what;
    }
}

// The Monday start falls on a Sunday in UTC, so the day test must use the timer's own offset. A
// week later at 08:30 there conflicts, the next day does not, and a start exactly at its end does
// not.
TEST(TimerConflict, WeekdaysAreTheReceiversNotUtcs) {
    // Mondays 08:00 to 09:00 on a receiver ten hours ahead of UTC: Sundays 22:00 UTC.
    ReceiverTimer monday;
    monday.repeating = true;
    monday.typeData = 262144 | 1048576 | 4 | 8 | 32;
    monday.start = 1137362400; // Monday 16 January 2006, 08:00 there
    monday.duration = 3600;
    monday.utcOffset = 36000;
    const std::vector<ReceiverTimer> timers{monday};
    EXPECT_TRUE(findTimerConflict(timers, monday.start + 7 * 86400 + 1800, 60));
    EXPECT_FALSE(findTimerConflict(timers, monday.start + 86400, 60));
    EXPECT_FALSE(findTimerConflict(timers, monday.start + 3600, 3600));
}

// Title and channel are percent-encoded twice, so '%' becomes %2525 and a blank %2520, while
// reference, start and duration go in as they are. Record sends action=dvr and Switch sends
// action=zap, and an empty channel still sends the channel parameter.
TEST(TimerRequests, EpochTimesChannelAlwaysAndTextsEscapedTwice) {
    TimerRequest request;
    request.reference = "1:0:1:6dca:44d:1:c00000:0:0:0:";
    request.channel = "T\xc3\xa9l\xc3\xa9 & Co";
    request.title = "100% Tom+Jerry / Teil 2";
    request.start = 1137440700;
    request.duration = 6600;
    EXPECT_EQ(addTimerPath(request),
              "/addTimerEvent?timer=regular&ref=1:0:1:6dca:44d:1:c00000:0:0:0:&start=1137440700&duration=6600"
              "&descr=100%2525%2520Tom%252BJerry%2520%252F%2520Teil%25202"
              "&channel=T%25C3%25A9l%25C3%25A9%2520%2526%2520Co&after_event=0&action=dvr");
    request.action = TimerAction::Switch;
    request.channel.clear();
    EXPECT_EQ(addTimerPath(request).substr(addTimerPath(request).find("&channel=")),
              "&channel=&after_event=0&action=zap");

    // The delete path encodes the reference once, with '/' as %2F and a blank as %20, then adds
    // start, typeData as type, and force=yes.
    ReceiverTimer timer;
    timer.reference = "1:0:1:2ef4:441:1:c00000:0:0:0:/hdd/a b";
    timer.start = 1137440700;
    timer.typeData = 134217772;
    EXPECT_EQ(deleteTimerPath(timer), "/deleteTimerEvent?ref=1:0:1:2ef4:441:1:c00000:0:0:0:%2Fhdd%2Fa%20b"
                                      "&start=1137440700&type=134217772&force=yes");
}

} // namespace
} // namespace velmora
