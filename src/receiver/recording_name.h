#pragma once

#include "platform/clock.h"

#include <string>

namespace velmora {

// "hh.nn.ss_yyyy-mm-dd.ts": the time of `time` (24-hour clock) and the date of
// `date`, every field two digits with a leading zero, the year four.
std::string recordingName(const LocalTime& time, const LocalTime& date);

// Throws a Failure when `streamAddress`, the receiver's answer, cannot be put
// between the double quotes of the recorder's parameter string as one
// argument with its bytes unchanged: a double quote inside it would end the
// quoted part (and let the answer add arguments of its own), and a backslash
// at its end would escape the closing quote.
void checkRecorderAddress(const std::string& streamAddress);

// The recorder's parameter string: the stream address in double quotes, a
// lone apostrophe, then "-O" and the file "Record/" + name relative to the
// recorder's working folder (the exe folder). The address must pass
// checkRecorderAddress (a Failure otherwise).
std::string recorderArguments(const std::string& streamAddress, const std::string& name);

} // namespace velmora
