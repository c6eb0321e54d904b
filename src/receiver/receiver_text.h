#pragma once

// Texts of the receiver's XML pages. Standard library only.

#include <string>
#include <string_view>

namespace velmora {

// "&amp;" is all the receiver writes; the other XML entities and character
// references are read too, in case an image escapes more. Anything else is
// kept as it stands.
std::string decodeEntities(std::string_view raw);

// The entities decoded, then valid UTF-8 without control characters: invalid
// sequences become U+FFFD; the emphasis marks C2 86/C2 87 and other control
// characters are dropped, C2 8A (the receiver's line break) becomes a blank.
// Without `keepLines` the text becomes one line with single blanks; with it,
// line breaks stay (as '\n', at most one empty line in a row).
std::string receiverText(std::string_view raw, bool keepLines);

} // namespace velmora
