/*
 * Builds the XML text of a simulated receiver's channel list and programme guide pages from a
 * Lineup. filterString and referenceText clean names and references; servicesPage picks bouquets
 * by mode and submode and writes them through appendBouquet, appendService and appendExtra, each
 * escaping ampersands, then escapes the assembled body once more. serviceEpgPage walks a service's
 * guide from the event before the one eventAt finds, using eventAfter. Each page is built as a
 * fresh string, with nothing kept between calls.
 */
#include "channel_pages.h"

#include "now_next.h"

#include <cstdio>
#include <ctime>
#include <optional>

namespace velmora::sim {

namespace {

// The firmware's XMLify: only '&' is escaped.
std::string ampersands(const std::string& text) {
    std::string out;
    for (char c : text)
        out += c == '&' ? std::string("&amp;") : std::string(1, c);
    return out;
}

// Formats in the local time zone; the formats used ("%d.%m.%Y" gives 10 characters) fit the
// 32-byte buffer.
std::string localFormat(std::int64_t seconds, const char* format) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    char out[32];
    std::strftime(out, sizeof out, format, &tm);
    return out;
}

void appendService(std::string& page, const Lineup& lineup, int index) {
    // `index` is a position in lineup.services; name and provider are filtered, then escaped here,
    // and servicesPage escapes them again.
    const Service& s = lineup.services[static_cast<std::size_t>(index)];
    page += "\n<service><reference>" + ampersands(s.reference) + "</reference><name>" +
            ampersands(filterString(s.name)) + "</name><provider>" + ampersands(filterString(s.provider)) +
            "</provider><orbital_position>192</orbital_position></service>";
}

void appendExtra(std::string& page, const BouquetExtra& extra) {
    page += "\n<service><reference>" + ampersands(extra.reference) + "</reference>";
    // An extra without a name gets only its reference.
    if (!extra.name.empty())
        page += "<name>" + ampersands(filterString(extra.name)) + "</name>";
    page += "</service>";
}

// A bouquet directory with its entries, one level deep.
void appendBouquet(std::string& page, const Lineup& lineup, const Bouquet& bouquet, const std::string& tag) {
    page += "\n<" + tag + "><reference>" + ampersands(bouquet.reference) + "</reference><name>" +
            ampersands(filterString(bouquet.name)) + "</name>";
    // Runs to services.size() inclusive so extras with `before` equal to the count land after the
    // last service. Example: services [5, 7] and an extra with before 1 give service 5, the extra,
    // service 7; extras sharing an index keep their list order.
    for (std::size_t i = 0; i <= bouquet.services.size(); ++i) {
        for (const BouquetExtra& extra : bouquet.extras)
            if (extra.before == i)
                appendExtra(page, extra);
        if (i < bouquet.services.size())
            appendService(page, lineup, bouquet.services[i]);
    }
    page += "\n</" + tag + ">";
}

const char* tagOf(int mode, int submode) {
    // Modes 3 and 4 name the tag whatever the submode; otherwise the submode does, so mode 1
    // submode 5 gives "unknown".
    if (mode == 3)
        return "movie";
    if (mode == 4)
        return "file";
    switch (submode) {
    case 2:
        return "satellite";
    case 3:
        return "provider";
    case 4:
        return "bouquet";
    default:
        return "unknown";
    }
}

} // namespace

std::string filterString(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const unsigned char next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        // A C2 at the end of the text has no next byte (0 is used) and is kept.
        if (c == 0xc2 && (next == 0x86 || next == 0x87)) {
            ++i;
        } else if (c == 0xc2 && next == 0x8a) {
            // Example: "A", C2 8A, "B" gives "A B".
            out += ' ';
            ++i;
        } else {
            out += c == '"' ? '\'' : static_cast<char>(c);
        }
    }
    return out;
}

std::string referenceText(const std::string& reference) {
    std::string out;
    for (unsigned char c : reference) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ':') {
            out += static_cast<char>(c);
        } else {
            char escaped[8];
            // Lower-case hex without padding: byte 0x0A gives "%a", a blank "%20".
            std::snprintf(escaped, sizeof escaped, "%%%x", c);
            out += escaped;
        }
    }
    return out;
}

std::string servicesPage(const Lineup& lineup, int mode, int submode) {
    // The tag names each entry, and with "s" added, the whole list.
    const std::string tag = tagOf(mode, submode);
    std::string body;
    // Entries are escaped once as they are written, and the whole list once more.
    if (mode == 0 && submode == 4) {
        for (const Bouquet& b : lineup.bouquets)
            if (!b.radio)
                appendBouquet(body, lineup, b, tag);
    } else if (mode == 1 && submode == 5) {
        for (const Bouquet& b : lineup.bouquets)
            if (b.radio)
                appendBouquet(body, lineup, b, tag);
    } else if (mode == 1 && submode == 4) {
        // The radio services by provider, not the user's bouquets.
        Bouquet providers{"Velmora Radio", "1:15:fffffffe:2:0:0:0:0:0:0:", {}, true};
        for (std::size_t i = 0; i < lineup.services.size(); ++i)
            if (lineup.services[i].radio)
                providers.services.push_back(static_cast<int>(i));
        appendBouquet(body, lineup, providers, tag);
    }
    // The second escaping pass over the whole body.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + tag + "s>" + ampersands(body) + "\n</" + tag +
           "s>";
}

std::string serviceEpgPage(const Service* service, std::int64_t now, int entries, std::int64_t origin) {
    std::string page = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<?xml-stylesheet type=\"text/xsl\" href=\"/xml/serviceepg.xsl\"?>\n"
                       "<service_epg>\n"
                       "\t<service>\n"
                       "\t\t<reference>" +
                       (service ? referenceText(service->reference) : std::string("#REFERENCE#")) +
                       "</reference>\n"
                       "\t\t<name>" +
                       (service ? filterString(service->name) : std::string("#NAME#")) +
                       "</name>\n"
                       "\t</service>\n"
                       "\t";
    // Without a service or an event on air, the page has no event entries.
    std::optional<GuideEvent> event = service ? eventAt(*service, now, origin) : std::nullopt;
    if (event) {
        // Start with the event before the one on air: it has ended but is still cached.
        const std::size_t count = service->guide.size();
        // The event's programme points into service->guide, so the pointer difference is its
        // index.
        const std::size_t index = static_cast<std::size_t>(event->programme - service->guide.data());
        // The guide is treated as a cycle: before index 0 comes the last programme.
        const Programme& previous = service->guide[(index + count - 1) % count];
        // Example: an event starting at 1000 after a 30-minute programme gives a first start of
        // 1000 - 1800 = -800.
        const GuideEvent first{event->start - std::int64_t{previous.minutes} * 60, previous.minutes,
                               &previous};
        int id = 0;
        // Stops at the first event starting 86400 seconds (a day) after now, or after `entries`
        // events; a negative `entries` sets no limit. ids count from 0.
        for (GuideEvent e = first; e.start < now + 86400 && (entries < 0 || id < entries);
             e = eventAfter(*service, e), ++id) {
            page += "<event id=\"" + std::to_string(id) + "\">\n";
            page += "\t<date>" + localFormat(e.start, "%d.%m.%Y") + "</date>\n";
            page += "\t<time>" + localFormat(e.start, "%H:%M") + "</time>\n";
            page += "\t<duration>" + std::to_string(e.minutes * 60) + "</duration>\n";
            page += "\t<description>" + ampersands(filterString(e.programme->title)) + "</description>\n";
            page += "\t<genre>n/a</genre>\n";
            page += "\t<genrecategory>00</genrecategory>\n";
            page += "\t<start>" + std::to_string(e.start) + "</start>\n";
            page += "\t<details>" + ampersands(filterString(e.programme->details)) + "</details>\n";
            page += "</event>\n";
        }
    }
    return page + "\n</service_epg>\n";
}

} // namespace velmora::sim
