/*
 * Reads the receiver's colon-separated service references and escapes them for a query string.
 * parseServiceReference splits off ten fields and checks the characters before and after the tenth
 * colon separately. It then parses the fields with number, keeping the type, the flags, the first
 * data field and the path.
 */
#include "receiver/service_reference.h"

#include <vector>

namespace velmora {

namespace {

// At most eight characters, so neither eight decimal digits (up to 99,999,999) nor eight hex
// digits (up to 0xFFFFFFFF) can overflow uint32. value is left untouched on failure.
bool number(std::string_view text, int base, std::uint32_t& value) {
    if (text.empty() || text.size() > 8)
        return false;
    std::uint32_t v = 0;
    for (char c : text) {
        int digit = c >= '0' && c <= '9'                 ? c - '0'
                    : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                         : -1;
        if (digit < 0)
            return false;
        v = v * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
    }
    value = v;
    return true;
}

} // namespace

std::string referenceQueryValue(std::string_view reference) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string value;
    for (unsigned char c : reference) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ':' ||
            c == '-' || c == '_' || c == '.' || c == '/') {
            value += static_cast<char>(c);
        } else {
            value += '%';
            // High nibble then low, upper-case: a blank becomes %20 and '&' becomes %26.
            value += kHex[c >> 4];
            value += kHex[c & 15];
        }
    }
    return value;
}

std::optional<ServiceReference> parseServiceReference(std::string_view text) {
    if (text.size() > kMaxReferenceSize)
        return std::nullopt;
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    // Exactly ten colon-ended fields are split off. Anything after the tenth colon, further colons
    // included, is the path.
    while (fields.size() < 10) {
        const std::size_t colon = text.find(':', at);
        if (colon == std::string_view::npos)
            return std::nullopt;
        fields.push_back(text.substr(at, colon - at));
        at = colon + 1;
    }
    // Before the path even a blank is refused. The path may hold blanks, but no other control
    // character or DEL.
    for (char c : text.substr(0, at))
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
            return std::nullopt;
    for (char c : text.substr(at))
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return std::nullopt;
    ServiceReference reference;
    std::uint32_t type = 0, flags = 0;
    // Type and flags are decimal; a negative type (-1: an invalid reference) is no service.
    if (!number(fields[0], 10, type) || !number(fields[1], 10, flags) || type > 0xffff || flags > 0xffff)
        return std::nullopt;
    for (std::size_t i = 2; i < fields.size(); ++i) {
        std::uint32_t value = 0;
        if (!number(fields[i], 16, value))
            return std::nullopt;
        if (i == 2)
            reference.serviceType = value;
    }
    reference.type = static_cast<int>(type);
    reference.flags = static_cast<int>(flags);
    reference.path = std::string(text.substr(at));
    return reference;
}

} // namespace velmora
