// Reading the receiver's channel lists, its answers after a zap and the guide
// of one channel, as the firmware writes them.
#include "receiver/channel_list.h"
#include "receiver/current_service.h"
#include "receiver/service_guide.h"
#include "receiver/service_reference.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// The firmware's own sample: a normal channel, a marker, a name that had the
// emphasis bytes, a name with '&'; an empty bouquet.
const std::string kTvList =
    kDeclaration +
    "<bouquets>\n"
    "<bouquet><reference>4097:7:0:33fc5:0:0:0:0:0:0:/var/tuxbox/config/enigma/userbouquet.33fc5.tv"
    "</reference><name>Favourites (TV)</name>\n"
    "<service><reference>1:0:1:6dca:44d:1:c00000:0:0:0:</reference><name>Das Erste</name>"
    "<provider>ARD</provider><orbital_position>192</orbital_position></service>\n"
    "<service><reference>1:64:1:0:0:0:0:0:0:0:</reference><name>--- Spielfilm ---</name></service>\n"
    "<service><reference>1:0:1:2ef4:441:1:c00000:0:0:0:</reference><name>ProSieben</name>"
    "<provider>ProSiebenSat.1</provider><orbital_position>192</orbital_position></service>\n"
    "<service><reference>1:0:1:1234:3f2:1:c00000:0:0:0:</reference><name>Film &amp;amp; Kino</name>"
    "<provider>Beispiel</provider><orbital_position>192</orbital_position></service>\n"
    "</bouquet>\n"
    "<bouquet><reference>4097:7:0:1e7b2:0:0:0:0:0:0:/var/tuxbox/config/enigma/userbouquet.1e7b2.tv"
    "</reference><name>Leer</name>\n"
    "</bouquet>\n"
    "</bouquets>";

TEST(ChannelList, ReadsTheReceiversSample) {
    const std::vector<Bouquet> bouquets = parseChannelList(kTvList);
    ASSERT_EQ(bouquets.size(), 2u);
    EXPECT_EQ(bouquets[0].name, "Favourites (TV)");
    EXPECT_EQ(bouquets[0].reference,
              "4097:7:0:33fc5:0:0:0:0:0:0:/var/tuxbox/config/enigma/userbouquet.33fc5.tv");
    EXPECT_EQ(bouquets[0].channels, (std::vector<Channel>{
                                        {"1:0:1:6dca:44d:1:c00000:0:0:0:", "Das Erste"},
                                        {"1:0:1:2ef4:441:1:c00000:0:0:0:", "ProSieben"},
                                        {"1:0:1:1234:3f2:1:c00000:0:0:0:", "Film & Kino"},
                                    }));
    EXPECT_EQ(
        bouquets[1],
        (Bouquet{"4097:7:0:1e7b2:0:0:0:0:0:0:/var/tuxbox/config/enigma/userbouquet.1e7b2.tv", "Leer", {}}));
    // An empty list.
    EXPECT_TRUE(parseChannelList(kDeclaration + "<bouquets>\n</bouquets>").empty());
}

TEST(ChannelList, EntriesInTheFormsReceiversWrite) {
    const std::string ref = "<reference>1:0:1:6dca:44d:1:c00000:0:0:0:</reference>";
    const struct {
        const char* what;
        std::string entry;
        std::vector<Channel> channels;
    } cases[] = {
        {"emphasis bytes left in by a build that does not filter them",
         "<service>" + ref + "<name>\xc2\x86Pro\xc2\x87Sieben</name></service>",
         {{"1:0:1:6dca:44d:1:c00000:0:0:0:", "ProSieben"}}},
        {"the receiver's line break byte",
         "<service>" + ref +
             "<name>Das\xc2\x8a"
             "Erste</name></service>",
         {{"1:0:1:6dca:44d:1:c00000:0:0:0:", "Das Erste"}}},
        {"no name: the receiver does not know the channel",
         "<service>" + ref + "</service>",
         {{"1:0:1:6dca:44d:1:c00000:0:0:0:", ""}}},
        {"'<' and '>' are not escaped",
         "<service>" + ref + "<name>A <b> & </c></name></service>",
         {{"1:0:1:6dca:44d:1:c00000:0:0:0:", "A <b> & </c>"}}},
        {"a path with '&', escaped once",
         "<service><reference>1:0:1:6dca:44d:1:c00000:0:0:0:/hdd/a&amp;b.ts"
         "</reference><name>x</name></service>",
         {{"1:0:1:6dca:44d:1:c00000:0:0:0:/hdd/a&b.ts", "x"}}},
        {"a marker", "<service><reference>1:64:3:0:0:0:0:0:0:0:</reference><name>---</name></service>", {}},
        {"a directory nested in the bouquet, closed as a service",
         "<bouquet><reference>4097:7:0:1:0:0:0:0:0:0:</reference><name>Sub</name></service>",
         {}},
        {"a reference without its tenth colon",
         "<service><reference>1:0:1:6dca:44d:1:c00000:0:0</reference>"
         "<name>x</name></service>",
         {}},
        {"UTF-8 and invalid bytes",
         "<service>" + ref + "<name>T\xc3\xa9l\xc3\xa9 \xff</name></service>",
         {{"1:0:1:6dca:44d:1:c00000:0:0:0:", "T\xc3\xa9l\xc3\xa9 \xef\xbf\xbd"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Bouquet> bouquets =
            parseChannelList(kDeclaration +
                             "<bouquets>\n<bouquet><reference>4097:7:0:33fc5:0:0:0:0:0:0:</reference>"
                             "<name>B</name>\n" +
                             c.entry + "\n</bouquet>\n</bouquets>");
        ASSERT_EQ(bouquets.size(), 1u);
        EXPECT_EQ(bouquets[0].channels, c.channels);
    }
}

TEST(ChannelList, RadioBouquetsUnderTheirOwnTag) {
    const std::vector<Bouquet> bouquets = parseChannelList(
        kDeclaration +
        "<unknowns>\n<unknown><reference>4097:7:0:33fc8:0:0:0:0:0:0:/var/tuxbox/config/enigma/"
        "userbouquet.33fc8.radio</reference><name>Radio</name>\n"
        "<service><reference>1:0:2:6dd1:44d:1:c00000:0:0:0:</reference><name>Radio Velmora FM</name>"
        "</service>\n</unknown>\n</unknowns>");
    ASSERT_EQ(bouquets.size(), 1u);
    EXPECT_EQ(bouquets[0].channels,
              (std::vector<Channel>{{"1:0:2:6dd1:44d:1:c00000:0:0:0:", "Radio Velmora FM"}}));
}

TEST(ChannelList, RefusesWhatIsNotAChannelList) {
    std::string huge = kTvList;
    huge.insert(huge.find("</bouquets>"), kMaxChannelListSize, ' ');
    std::string many = kDeclaration + "<bouquets>\n";
    for (std::size_t i = 0; i <= kMaxChannelListEntries; ++i)
        many += "<bouquet><reference>4097:7:0:1:0:0:0:0:0:0:</reference></bouquet>\n";
    many += "</bouquets>";
    const struct {
        const char* what;
        std::string page;
    } cases[] = {
        {"an error page",
         "<html><head><title>Error 404</title></head><body><h1>Error 404: Not Found</h1></body></html>\n"},
        {"nothing", ""},
        {"cut short", kTvList.substr(0, kTvList.size() / 2)},
        {"cut inside its last bouquet", kTvList.substr(0, kTvList.rfind("</bouquet>")) + "</bouquets>"},
        {"a name not closed",
         kDeclaration +
             "<bouquets>\n<bouquet><reference>4097:7:0:1:0:0:0:0:0:0:</reference><name>B\n</bouquet>\n"
             "</bouquets>"},
        {"a bouquet without reference",
         kDeclaration + "<bouquets>\n<bouquet><name>B</name>\n</bouquet>\n</bouquets>"},
        {"too large", huge},
        {"too many entries", many},
    };
    for (const auto& c : cases)
        EXPECT_THROW(parseChannelList(c.page), ChannelListError) << c.what;
}

TEST(ServiceReference, FieldsAndKinds) {
    const struct {
        const char* text;
        bool valid;
        bool channel;
        bool radio;
    } cases[] = {
        {"1:0:1:6dca:44d:1:c00000:0:0:0:", true, true, false},
        {"1:0:2:6dd1:44d:1:c00000:0:0:0:", true, true, true},
        {"1:0:1:6dca:44d:1:c00000:0:0:0:/hdd/movie/a b.ts", true, true, false},
        {"1:64:1:0:0:0:0:0:0:0:", true, false, false},
        {"4097:7:0:33fc5:0:0:0:0:0:0:/var/tuxbox/config/enigma/userbouquet.33fc5.tv", true, false, false},
        {"1:0:1:6dca:44d:1:c00000:0:0", false, false, false},
        {"1:0:1:6dca:44d:1:c00000:0:0:zz:", false, false, false},
        {"-1:0:1:6dca:44d:1:c00000:0:0:0:", false, false, false},
        {"1:0:1:6dca: 44d:1:c00000:0:0:0:", false, false, false},
        {"E:no service running", false, false, false},
        {"", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<ServiceReference> reference = parseServiceReference(c.text);
        ASSERT_EQ(reference.has_value(), c.valid);
        if (reference) {
            EXPECT_EQ(reference->isChannel(), c.channel);
            EXPECT_EQ(reference->isRadio(), c.radio);
        }
    }
    EXPECT_FALSE(
        parseServiceReference("1:0:1:6dca:44d:1:c00000:0:0:0:" + std::string(kMaxReferenceSize, 'a')));
}

TEST(CurrentService, ReferenceOrNone) {
    EXPECT_EQ(parseCurrentService("1:0:1:6dca:44d:1:c00000:0:0:0:"), "1:0:1:6dca:44d:1:c00000:0:0:0:");
    EXPECT_EQ(parseCurrentService("1:0:1:6dca:44d:1:c00000:0:0:0:/hdd/movie/Das Erste - Tagesschau.ts\n"),
              "1:0:1:6dca:44d:1:c00000:0:0:0:/hdd/movie/Das Erste - Tagesschau.ts");
    EXPECT_EQ(parseCurrentService("E:no service running"), std::nullopt);
    for (const char* bad : {"", "-1", "<html><body>Error 404</body></html>", "1:0:1"})
        EXPECT_THROW(parseCurrentService(bad), CurrentServiceError) << bad;
}

TEST(StreamAddress, PidsKnownOnlyOnceTheNewPmtIsRead) {
    const struct {
        std::string answer;
        bool tvKnown;
        bool radioKnown;
    } cases[] = {
        // Right after a zap: PMT and video unknown, the old channel's audio.
        {"http://192.168.0.5:31339/0,ffffffff,ffffffff,0066,0067", false, false},
        {"http://192.168.0.5:31339/0,ffffffff,ffffffff,0066,0067,ffffffff", false, false},
        // Tuned, the cached video PID set, the PMT not yet read.
        {"http://192.168.0.5:31339/0,ffffffff,00a2,0066,0067", false, false},
        {"http://192.168.0.5:31339/0,0064,00a2,0058,0059", true, true},
        {"http://192.168.0.5:31339/0,0064,00a2,0058,0059,00a2\n", true, true},
        // A radio channel: no video ever.
        {"http://192.168.0.5:31339/0,006b,ffffffff,0064", false, true},
        {"http://127.0.0.1:31339/0,006b,0064,01ff", true, true},
        // Nothing runs.
        {"http://192.168.0.5:31339/0,ffffffff,ffffffff", false, false},
        {"", false, false},
        {"http://?.?.?.?-ioctl-error:31339/0,0064,00a2,0058", true, true},
        {"http://192.168.0.5:31339/0,0064VPID,0058", false, false},
        {"<html>Error 401</html>", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(streamPidsKnown(c.answer, false), c.tvKnown);
        EXPECT_EQ(streamPidsKnown(c.answer, true), c.radioKnown);
    }
    const std::optional<StreamPids> pids =
        parseStreamAddress("http://192.168.0.5:31339/0,ffffffff,00a2,0066,0067");
    ASSERT_TRUE(pids);
    EXPECT_EQ(pids->pmt, std::nullopt);
    EXPECT_EQ(pids->video, 0xa2u);
    EXPECT_EQ(pids->rest, (std::vector<std::optional<unsigned>>{0x66u, 0x67u}));
}

std::string guidePage(const std::string& reference, const std::string& name, const std::string& events) {
    return kDeclaration +
           "<?xml-stylesheet type=\"text/xsl\" href=\"/xml/serviceepg.xsl\"?>\n<service_epg>\n"
           "\t<service>\n\t\t<reference>" +
           reference + "</reference>\n\t\t<name>" + name + "</name>\n\t</service>\n\t" + events +
           "\n</service_epg>\n";
}

std::string guideEvent(int id, const std::string& start, const std::string& duration,
                       const std::string& title, const std::string& details) {
    return "<event id=\"" + std::to_string(id) +
           "\">\n\t<date>15.01.2006</date>\n\t<time>20:00</time>\n\t<duration>" + duration +
           "</duration>\n\t<description>" + title +
           "</description>\n\t<genre>News</genre>\n\t<genrecategory>02</genrecategory>\n\t<start>" + start +
           "</start>\n\t<details>" + details + "</details>\n</event>\n";
}

TEST(ServiceGuide, ReadsTheReceiversSample) {
    const ServiceGuide guide = parseServiceGuide(guidePage(
        "1:0:1:6dca:44d:1:c00000:0:0:0:", "Das Erste",
        guideEvent(0, "1137351600", "900", "Tagesschau", "Themen des Tages &amp; Wetter") +
            guideEvent(1, "1137352500", "5400", "Tatort <Köln>", "Krimi aus K\xc3\xb6ln.\nZweite Zeile")));
    EXPECT_TRUE(guide.known);
    EXPECT_EQ(guide.reference, "1:0:1:6dca:44d:1:c00000:0:0:0:");
    EXPECT_EQ(guide.name, "Das Erste");
    EXPECT_EQ(guide.events, (std::vector<GuideEntry>{
                                {1137351600, 900, "Tagesschau", "Themen des Tages & Wetter"},
                                {1137352500, 5400, "Tatort <Köln>", "Krimi aus K\xc3\xb6ln.\nZweite Zeile"},
                            }));
    // The finished first event is no event on air.
    EXPECT_EQ(guide.eventAt(1137351600 + 900), 1u);
    EXPECT_EQ(guide.eventAt(1137351600 + 899), 0u);
    EXPECT_EQ(guide.eventAt(1137352500 + 5400), std::nullopt);
}

TEST(ServiceGuide, UnknownReferenceAndChannelWithoutGuide) {
    const ServiceGuide unknown = parseServiceGuide(guidePage("#REFERENCE#", "#NAME#", ""));
    EXPECT_FALSE(unknown.known);
    EXPECT_TRUE(unknown.name.empty());
    EXPECT_TRUE(unknown.events.empty());
    const ServiceGuide none = parseServiceGuide(guidePage("1:0:1:3a9c:3fb:1:c00000:0:0:0:", "Sport 1", ""));
    EXPECT_TRUE(none.known);
    EXPECT_EQ(none.name, "Sport 1");
    EXPECT_TRUE(none.events.empty());
    // An event without its numbers is left out.
    EXPECT_TRUE(parseServiceGuide(guidePage("1:0:1:3a9c:3fb:1:c00000:0:0:0:", "Sport 1",
                                            guideEvent(0, "", "900", "Ohne Beginn", "")))
                    .events.empty());
}

TEST(ServiceGuide, RefusesWhatIsNotAGuidePage) {
    std::string many;
    for (std::size_t i = 0; i <= kMaxServiceGuideEvents; ++i)
        many += guideEvent(static_cast<int>(i), "1137351600", "60", "x", "");
    const std::string good = guidePage("1:0:1:6dca:44d:1:c00000:0:0:0:", "Das Erste",
                                       guideEvent(0, "1137351600", "900", "Tagesschau", ""));
    const struct {
        const char* what;
        std::string page;
    } cases[] = {
        {"the now-and-next page", "<?xml version=\"1.0\"?>\n<currentservicedata>\n</currentservicedata>\n"},
        {"an error page", "<html><head><title>Error 404</title></head></html>\n"},
        {"cut short", good.substr(0, good.size() / 2)},
        {"an event not closed", good.substr(0, good.find("</event>")) + "\n</service_epg>\n"},
        {"a start that is no number",
         guidePage("1:0:1:6dca:44d:1:c00000:0:0:0:", "x", guideEvent(0, "15.01.2006", "900", "x", ""))},
        {"a duration in minutes form",
         guidePage("1:0:1:6dca:44d:1:c00000:0:0:0:", "x", guideEvent(0, "1137351600", "(15)", "x", ""))},
        {"a start beyond any date", guidePage("1:0:1:6dca:44d:1:c00000:0:0:0:", "x",
                                              guideEvent(0, "99999999999999999999", "900", "x", ""))},
        {"too many events", guidePage("1:0:1:6dca:44d:1:c00000:0:0:0:", "x", many)},
        {"too large",
         guidePage("1:0:1:6dca:44d:1:c00000:0:0:0:", std::string(kMaxServiceGuideSize, 'x'), "")},
    };
    for (const auto& c : cases)
        EXPECT_THROW(parseServiceGuide(c.page), ServiceGuideError) << c.what;
}

TEST(ServiceGuide, PathEscapesTheReference) {
    EXPECT_EQ(serviceGuidePath("1:0:1:6dca:44d:1:c00000:0:0:0:", 20),
              "/xml/serviceepg?ref=1:0:1:6dca:44d:1:c00000:0:0:0:&entries=20");
    EXPECT_EQ(serviceGuidePath("1:0:1:6dca:44d:1:c00000:0:0:0:/hdd/a b&c.ts", 5),
              "/xml/serviceepg?ref=1:0:1:6dca:44d:1:c00000:0:0:0:/hdd/a%20b%26c.ts&entries=5");
}

} // namespace
} // namespace velmora
