#pragma once

#include "lineup.h"

#include <string>

namespace velmora::sim {

// The TV bouquet page: bouquet and channel lists, arrow links, the hidden
// player-control frame; `bouquet`/`channel` are preselected (-1: none).
std::string zapPage(const Lineup& lineup, int bouquet, int channel);

// Text inside a JavaScript string literal in double quotes, safe inside a
// <script> element.
std::string jsString(const std::string& text);
std::string htmlEscape(const std::string& text);

} // namespace velmora::sim
