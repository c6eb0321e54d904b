#pragma once

#include <string>
#include <string_view>

namespace velmora {

// A JSON string literal for text of any bytes: quotes, backslashes and control
// characters escaped, well-formed UTF-8 kept as it is, and each byte that is
// not part of a well-formed UTF-8 sequence written as the escape \udcXX, XX
// being the byte (the "surrogateescape" convention). The result is always
// valid UTF-8, and the original bytes can be recovered exactly: no well-formed
// UTF-8 text holds the code points U+DC80 to U+DCFF.
std::string jsonString(std::string_view text);

} // namespace velmora
