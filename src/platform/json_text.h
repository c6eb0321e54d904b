#pragma once

#include <string>
#include <string_view>

namespace velmora {

// A JSON string literal for 8-bit text: quotes, backslashes and control
// characters escaped, every other byte as it is.
std::string jsonString(std::string_view text);

} // namespace velmora
