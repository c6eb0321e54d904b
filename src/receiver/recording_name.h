#pragma once

#include "platform/clock.h"
#include "platform/files.h"

#include <string>

namespace velmora {

// "hh.nn.ss_yyyy-mm-dd.ts": the time of `time` (24-hour clock) and the date of
// `date`, every field two digits with a leading zero, the year four.
std::string recordingName(const LocalTime& time, const LocalTime& date);

// The name of a new recording in `recordFolder` (with its trailing
// separator): recordingName(time, date), or, when a file of that name exists
// already (two recordings in one second, or the hour repeated when the clocks
// go back), the first free second after it in the same format. The name is
// taken by creating its empty file, so no other recording gets it; where that
// cannot be done (no record folder) the first name is given as it is.
std::string freeRecordingName(Files& files, const std::string& recordFolder, LocalTime time,
                              const LocalTime& date);

// Throws a Failure unless `streamAddress` is an address the recorder can be
// given: "http://" (letters in any case) and more, with no blank, no control
// character and no double quote, and no backslash at its end. So it reaches
// the recorder as one argument between the double quotes of its parameter
// string with its bytes unchanged, and the recorder reads it as an address,
// never as one of its own options.
void checkRecorderAddress(const std::string& streamAddress);

// The stream address of the receiver's answer: the answer without the one
// line end (LF or CR LF) a receiver may put after it, checked as above.
std::string recorderAddress(const std::string& answer);

// The recorder's parameter string: the stream address in double quotes, a
// lone apostrophe, then "-O" and the file "Record/" + name relative to the
// recorder's working folder (the exe folder). The address must pass
// checkRecorderAddress (a Failure otherwise).
std::string recorderArguments(const std::string& streamAddress, const std::string& name);

} // namespace velmora
