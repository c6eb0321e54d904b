/*
 * Builds the receiver's TV zap page as one HTML string. The lineup is written twice: once as
 * JavaScript arrays inside the head, and once as select options in the body. jsString escapes text
 * placed in script literals, and htmlEscape escapes text placed in attributes and element content.
 */
#include "zap_page.h"

#include <cstdio>

namespace velmora::sim {

std::string jsString(const std::string& text) {
    std::string out;
    // Iterating as unsigned char keeps bytes 0x80 and above positive, so UTF-8 passes through
    // unchanged.
    for (unsigned char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '<':
            // Writing '<' as \x3c means a name containing "</script>" cannot close the script
            // element early.
            out += "\\x3c";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            // Other control characters become hex escapes. For example, a tab (0x09) becomes \x09.
            if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
                out += escaped;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out;
}

std::string htmlEscape(const std::string& text) {
    std::string out;
    // Every attribute on this page is in double quotes, which is why '"' is escaped here.
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string zapPage(const Lineup& lineup, int bouquet, int channel) {
    std::string page = "<html>\n<head>\n"
                       "<script>parent.document.title = \"Enigma Web Control - TV\";</script>\n"
                       "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n"
                       "<link rel=\"stylesheet\" type=\"text/css\" href=\"/zap.css\">\n"
                       "<script src=\"/js/utils.js\"></script>\n"
                       "<script src=\"/js/bouquets.js\"></script>\n"
                       "<script src=\"/js/zap.js\"></script>\n"
                       "<script>\n";
    std::string bouquets = "var bouquets = new Array(";
    std::string bouquetRefs = "var bouquetRefs = new Array(";
    std::string channels = "var channels = new Array();\n";
    std::string channelRefs = "var channelRefs = new Array();\n";
    // The four arrays are parallel. For example, bouquet 0 listing services 3 and 5 yields
    // channels[0] = new Array("<name of 3>", "<name of 5>") and a matching channelRefs[0] of their
    // references.
    for (std::size_t b = 0; b < lineup.bouquets.size(); ++b) {
        const Bouquet& bq = lineup.bouquets[b];
        std::string sep = b ? ", " : "";
        bouquets += sep + "\"" + jsString(bq.name) + "\"";
        bouquetRefs += sep + "\"" + jsString(bq.reference) + "\"";
        std::string names, refs;
        for (std::size_t c = 0; c < bq.services.size(); ++c) {
            // Each entry in bq.services is used as an index into lineup.services, so every entry
            // must lie within that vector.
            const Service& s = lineup.services[static_cast<std::size_t>(bq.services[c])];
            std::string csep = c ? ", " : "";
            names += csep + "\"" + jsString(s.name) + "\"";
            refs += csep + "\"" + jsString(s.reference) + "\"";
        }
        channels += "channels[" + std::to_string(b) + "] = new Array(" + names + ");\n";
        channelRefs += "channelRefs[" + std::to_string(b) + "] = new Array(" + refs + ");\n";
    }
    page += bouquets + ");\n" + bouquetRefs + ");\n" + channels + channelRefs;
    // A negative bouquet becomes 0 in the script variable, while the option list below then marks
    // no bouquet as selected. curChannel is written unchanged, including -1.
    page += "var curBouquet = " + std::to_string(bouquet < 0 ? 0 : bouquet) + ";\n";
    page += "var curChannel = " + std::to_string(channel) + ";\n";
    page += "</script>\n</head>\n<body>\n"
            "<div id=\"zap\">\n"
            "<form name=\"channelselector\" action=\"\" onsubmit=\"return false\">\n"
            "<table><tr>\n"
            "<td><select name=\"bouquet\" size=\"12\" class=\"bouquet\" onchange=\"bouquetChange()\">\n";
    for (std::size_t b = 0; b < lineup.bouquets.size(); ++b)
        page += "<option value=\"" + htmlEscape(lineup.bouquets[b].reference) + "\"" +
                (static_cast<int>(b) == bouquet ? " selected" : "") + ">" +
                htmlEscape(lineup.bouquets[b].name) + "</option>\n";
    page += "</select></td>\n"
            "<td><select name=\"channel\" size=\"12\" class=\"channel\" onchange=\"channelChange()\">\n";
    // When the bouquet is out of range, including -1, the channel list is left empty.
    if (bouquet >= 0 && bouquet < static_cast<int>(lineup.bouquets.size())) {
        const Bouquet& bq = lineup.bouquets[static_cast<std::size_t>(bouquet)];
        for (std::size_t c = 0; c < bq.services.size(); ++c) {
            const Service& s = lineup.services[static_cast<std::size_t>(bq.services[c])];
            page += "<option value=\"" + htmlEscape(s.reference) + "\"" +
                    (static_cast<int>(c) == channel ? " selected" : "") + ">" + htmlEscape(s.name) +
                    "</option>\n";
        }
    }
    page += "</select></td>\n"
            "</tr></table>\n"
            "</form>\n"
            "<div class=\"arrows\">"
            "<a href=\"javascript:prevChannel()\" title=\"Previous channel\">&lt;&lt;</a>&nbsp;&nbsp;"
            "<a href=\"javascript:nextChannel()\" title=\"Next channel\">&gt;&gt;</a>"
            "</div>\n"
            "</div>\n"
            "<iframe name=\"vlccmd\" src=\"blank\" width=\"0\" height=\"0\" frameborder=\"0\" "
            "style=\"display:none\"></iframe>\n"
            "</body>\n</html>\n";
    return page;
}

} // namespace velmora::sim
