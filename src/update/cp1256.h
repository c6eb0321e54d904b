#pragma once

#include <QString>

#include <string>

namespace velmora::update {

// Decodes 8-bit text in the Arabic Windows code page (1256). Every byte maps to
// one character, so text in any bytes decodes without loss.
QString fromWindows1256(const std::string& bytes);

} // namespace velmora::update
