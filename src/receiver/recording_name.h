#pragma once

#include "platform/clock.h"

#include <string>

namespace velmora {

// "hh.nn.ss_yyyy-mm-dd.ts": the time of `time` (24-hour clock) and the date of
// `date`, every field two digits with a leading zero, the year four.
std::string recordingName(const LocalTime& time, const LocalTime& date);

// The recorder's parameter string: the stream address in double quotes, a
// lone apostrophe, then "-O" and the file "Record/" + name relative to the
// recorder's working folder (the exe folder).
std::string recorderArguments(const std::string& streamAddress, const std::string& name);

} // namespace velmora
