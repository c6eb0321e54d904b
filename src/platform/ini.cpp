#include "platform/ini.h"

namespace velmora {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

} // namespace

std::string storedProfileValue(const std::string& value) {
    const bool blankEdge = !value.empty() && (isBlank(value.front()) || isBlank(value.back()));
    const bool quoted =
        value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
    if (blankEdge || quoted)
        return '"' + value + '"';
    return value;
}

} // namespace velmora
