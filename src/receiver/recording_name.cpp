/*
 * Builds recording file names from a time and a date, reserves a free one in the record folder,
 * and checks the stream address passed to the recorder. freeRecordingName claims a name by
 * creating its file and moves on one second at a time when the name is taken. recorderAddress
 * strips the line end from the receiver's answer before validating it, and recorderArguments
 * validates the address again before quoting it.
 */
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

std::string freeRecordingName(Files& files, const std::string& recordFolder, LocalTime time,
                              const LocalTime& date) {
    const std::string first = recordingName(time, date);
    // A day's seconds at most: every name of the day is tried once.
    for (int tries = 0; tries < 24 * 60 * 60; ++tries) {
        const std::string name = recordingName(time, date);
        try {
            // False means a file of that name exists, so the loop tries the next second. True
            // means the empty file now reserves this name.
            if (files.createNewFile(recordFolder + name))
                return name;
        } catch (const IoFailure&) {
            // Any IoFailure while creating the file ends the search at once, returning the first
            // name unreserved.
            return first;
        }
        // Carries the second over into the minute and the hour. For example, 10:59:59 becomes
        // 11:00:00, and 23:59:59 becomes 00:00:00 with the date part left as given.
        if (++time.second == 60) {
            time.second = 0;
            if (++time.minute == 60) {
                time.minute = 0;
                time.hour = (time.hour + 1) % 24;
            }
        }
    }
    return first;
}

namespace {

const char* const kRefused = "The receiver's stream address cannot be given to the recorder: ";

bool startsWithHttp(const std::string& text) {
    static const char scheme[] = "http://";
    if (text.size() <= sizeof scheme - 1)
        return false;
    for (std::size_t i = 0; i + 1 < sizeof scheme; ++i) {
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        if (c != scheme[i])
            return false;
    }
    return true;
}

} // namespace

void checkRecorderAddress(const std::string& streamAddress) {
    bool fit = startsWithHttp(streamAddress) && streamAddress.back() != '\\';
    for (const char c : streamAddress) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= ' ' || byte == 0x7F || c == '"')
            fit = false;
    }
    if (!fit)
        throw Failure(kRefused + streamAddress);
}

std::string recorderAddress(const std::string& answer) {
    std::string address = answer;
    if (!address.empty() && address.back() == '\n') {
        address.pop_back();
        if (!address.empty() && address.back() == '\r')
            address.pop_back();
    }
    try {
        checkRecorderAddress(address);
    } catch (const Failure&) {
        // The Failure quotes the answer as received, line end included, not the stripped address.
        throw Failure(kRefused + answer);
    }
    return address;
}

std::string recorderArguments(const std::string& streamAddress, const std::string& name) {
    checkRecorderAddress(streamAddress);
    return "\"" + streamAddress + "\" ' -O " + program_files::recording(name);
}

} // namespace velmora
