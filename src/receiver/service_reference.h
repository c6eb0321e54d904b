#pragma once

// The receiver's service references: "type:flags:d0:d1:d2:d3:d4:d5:d6:d7:path",
// type and flags decimal, the data fields hexadecimal, the path after the
// tenth colon (empty for a live channel). Standard library only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

struct ServiceReference {
    static constexpr int kDvbType = 1;
    static constexpr int kDirectoryFlag = 1; // a bouquet, a provider, a list
    static constexpr int kMarkerFlag = 64;   // a caption between a bouquet's channels
    static constexpr std::uint32_t kRadioServiceType = 2;

    int type = 0;
    int flags = 0;
    std::uint32_t serviceType = 0; // d0 of a DVB reference: 1 TV, 2 radio
    std::string path;

    bool isDirectory() const { return (flags & kDirectoryFlag) != 0; }
    bool isMarker() const { return (flags & kMarkerFlag) != 0; }
    // A channel the receiver can be switched to: a DVB service, neither a directory nor a marker.
    bool isChannel() const { return type == kDvbType && !isDirectory() && !isMarker(); }
    bool isRadio() const { return type == kDvbType && serviceType == kRadioServiceType; }
};

// Longer texts are not taken for a reference (a real one is well under 200
// bytes, a path included).
inline constexpr std::size_t kMaxReferenceSize = 1024;

// The reference as the receiver writes it, or nothing when `text` is none:
// fewer than ten colons (the receiver's parser reads out of bounds without
// the tenth), numbers that do not parse, control characters or blanks before
// the path, or longer than kMaxReferenceSize.
std::optional<ServiceReference> parseServiceReference(std::string_view text);

// A reference as a query value: every byte outside [A-Za-z0-9:-_./] %-escaped
// (the receiver decodes references twice; escaping once keeps '&', '%' and
// blanks of a path intact).
std::string referenceQueryValue(std::string_view reference);

} // namespace velmora
