#include "receiver/recording_name.h"

#include "platform/failure.h"
#include "platform/program_files.h"

#include <cstdio>

namespace velmora {

std::string recordingName(const LocalTime& time, const LocalTime& date) {
    char text[64];
    std::snprintf(text, sizeof text, "%02d.%02d.%02d_%04d-%02d-%02d.ts", time.hour, time.minute, time.second,
                  date.year, date.month, date.day);
    return text;
}

void checkRecorderAddress(const std::string& streamAddress) {
    if (streamAddress.find('"') != std::string::npos ||
        (!streamAddress.empty() && streamAddress.back() == '\\'))
        throw Failure("The receiver's stream address cannot be given to the recorder: " + streamAddress);
}

std::string recorderArguments(const std::string& streamAddress, const std::string& name) {
    checkRecorderAddress(streamAddress);
    return "\"" + streamAddress + "\" ' -O " + program_files::recording(name);
}

} // namespace velmora
