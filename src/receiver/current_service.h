#pragma once

// What the receiver plays, as its /cgi-bin/currentService and /video.m3u
// answers tell it after a zap. Standard library only.

#include "platform/failure.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

inline constexpr const char* kCurrentServicePath = "/cgi-bin/currentService";

// The answer is neither a reference nor the receiver's "E:" message.
class CurrentServiceError : public Failure {
public:
    using Failure::Failure;
};

// The reference of the service that plays, or nothing when the receiver says
// none runs ("E:no service running"). Throws CurrentServiceError for any
// other answer.
std::optional<std::string> parseCurrentService(std::string_view answer);

// The PIDs of the receiver's stream address
// ("http://<ip>:31339/0,<pmt>,<video>,<audio>...[,<pcr>]"), each as four or
// more hex digits; "ffffffff" while the receiver does not know it (after a
// zap, until the new channel's PMT has been read).
struct StreamPids {
    std::optional<unsigned> pmt;
    std::optional<unsigned> video;
    std::vector<std::optional<unsigned>>
        rest; // audio PIDs (the previous channel's until the PMT is read), the PCR
};

// Nothing when the answer is no stream address (empty, another form).
std::optional<StreamPids> parseStreamAddress(std::string_view answer);

// Whether the stream address shows the new channel's PIDs: the PMT and the
// video known; for a radio channel, which has no video, the PMT alone. Before
// that its audio PIDs may still be the previous channel's.
bool streamPidsKnown(std::string_view answer, bool radio);

} // namespace velmora
