/*
 * Prepares writes to INI profile files: values whose edge blanks or matching outer quotes a reader
 * would strip are wrapped in double quotes, and any section, key or value holding CR or LF is
 * refused.
 */
#include "platform/ini.h"

#include "platform/failure.h"

namespace velmora {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

} // namespace

std::string storedProfileValue(const std::string& value) {
    const bool blankEdge = !value.empty() && (isBlank(value.front()) || isBlank(value.back()));
    // Example: 'a' (three characters) is stored as "'a'"; a lone quote character stays as it is,
    // since two characters are needed.
    const bool quoted =
        value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
    if (blankEdge || quoted)
        return '"' + value + '"';
    return value;
}

void checkProfileLine(const std::string& file, const std::string& section, const std::string& key,
                      const std::string& value) {
    const auto breaks = [](const std::string& text) {
        return text.find_first_of("\r\n") != std::string::npos;
    };
    if (breaks(section) || breaks(key) || breaks(value))
        throw Failure("Unable to write to " + file + ": the value of " + key +
                      " holds a line break, which a settings file cannot keep");
}

} // namespace velmora
