/*
 * Builds the receiver's now-and-next XML page as text for the service-events tests. eventXml
 * renders one event element from an EventFields of six raw strings, and page wraps a current and a
 * next event in fixed service, audio and video blocks, one tab-indented element per line. Field
 * strings are inserted without escaping, so a test controls exactly the bytes the parser sees,
 * malformed ones included. The constants are sample events that tests copy and then alter field by
 * field.
 */
#pragma once

// The receiver's now-and-next page (/xml/currentservicedata) as the receiver
// writes it, with the events of the tests.

#include <string>

namespace velmora::testing {

struct EventFields {
    std::string date, time, start, duration, description, details;
};

// All six fields empty, which is how a page without guide data writes an event.
inline const EventFields kEmpty{};

inline std::string eventXml(const char* name, const EventFields& e) {
    return std::string("\t<") + name + ">\n" + "\t\t<date>" + e.date + "</date>\n" + "\t\t<time>" + e.time +
           "</time>\n" + "\t\t<start>" + e.start + "</start>\n" + "\t\t<duration>" + e.duration +
           "</duration>\n" + "\t\t<description>" + e.description + "</description>\n" + "\t\t<details>" +
           e.details + "</details>\n" + "\t</" + name + ">\n";
}

// The page as the receiver sends it: declaration, tabs, one element a line.
inline std::string page(const EventFields& current, const EventFields& next,
                        const std::string& name = "Das Erste") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
           "<currentservicedata>\n"
           "\t<service>\n"
           "\t\t<name>" +
           name +
           "</name>\n"
           "\t\t<reference>1:0:1:6dca:44d:1:c00000:0:0:0:</reference>\n"
           "\t</service>\n"
           "\t<audio_channels>\n"
           "\t\t<channel>\n"
           "\t\t\t<pid>0x0066</pid>\n"
           "\t\t\t<selected>1</selected>\n"
           "\t\t\t<name>Deutsch</name>\n"
           "\t\t</channel>\n"
           "\t</audio_channels>\n"
           "\t<audio_track>STEREO</audio_track>\n"
           "\t<video_channels>\n"
           "\t</video_channels>\n" +
           eventXml("current_event", current) + eventXml("next_event", next) + "</currentservicedata>\n";
}

inline const EventFields kTatort{
    "21.04.2010", "20:15",
    "1271873700", "(90)",
    "Tatort",     "Kriminalfilm. Die Kommissare ermitteln im Fall 'Schattenland'.\nMit Ulrike Folkerts."};
// Its start is kTatort's start plus 90 minutes, so its time equals the first event's end time.
inline const EventFields kTagesthemen{"21.04.2010", "21:45", "1271879100", "(30)", "Tagesthemen", ""};

inline const EventFields kSportschau{"21.04.2010", "22:15", "1271880900", "(45)", "Sportschau", ""};

} // namespace velmora::testing
