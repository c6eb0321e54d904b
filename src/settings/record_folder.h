#pragma once

#include <QString>

#include <cstdint>
#include <string>

namespace velmora {

class Files;

// Bytes held by the entries of a folder, summed in 64 bits so that
// recordings past 2 GiB count in full. With `recursive`, sub-folders are
// added too, except those whose name begins with "." (".", ".." and hidden
// ones). A folder that does not exist or cannot be read holds 0 bytes.
// The name must not be empty.
std::int64_t folderSize(const Files& files, const std::string& name, bool recursive);

// A number in the general floating format: at most 15 significant digits,
// no trailing zeros, the locale's decimal separator, and the exponent form
// ("9.5367431640625E-7") below 0.0001 or from 1E15 on.
QString generalFloatText(long double value);

// The text of a size label: the byte count in MBytes (2^20 bytes).
QString megabytesText(std::int64_t bytes);

} // namespace velmora
