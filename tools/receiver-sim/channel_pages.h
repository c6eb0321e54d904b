#pragma once

// The receiver's channel list (/xml/services), current service
// (/cgi-bin/currentService) and guide (/xml/serviceepg) pages, as the
// firmware writes them. Standard library only.

#include "lineup.h"

#include <cstdint>
#include <string>

namespace velmora::sim {

// The receiver's filter for names and titles: the emphasis bytes C2 86 and
// C2 87 removed, C2 8A turned into a blank, '"' into '\''.
std::string filterString(const std::string& text);

// A reference as the receiver's pages print it: every byte outside
// [A-Za-z0-9:] as '%' and lower-case hex without zero padding.
std::string referenceText(const std::string& reference);

// /xml/services?mode=M&submode=S on a receiver built after August 2005, whose
// table of lists is read with the wrong row length: mode 0 submode 4 gives the
// TV bouquets (<bouquets>/<bouquet>), mode 1 submode 5 the radio bouquets
// (<unknowns>/<unknown>), mode 1 submode 4 the radio providers (<bouquets>);
// every other pair an empty list under the tag that pair names. No
// indentation, names filtered and escaped twice ("&" arrives as "&amp;amp;"),
// markers and unnamed entries as the receiver lists them.
std::string servicesPage(const Lineup& lineup, int mode, int submode);

// /xml/serviceepg for `service` (nullptr: unknown, so the page keeps its
// #REFERENCE# and #NAME# place holders): from the event that ended last (the
// receiver's cache drops finished events only now and then) on, for a day;
// at most `entries` events when it is not negative.
std::string serviceEpgPage(const Service* service, std::int64_t now, int entries, std::int64_t origin = 0);

} // namespace velmora::sim
