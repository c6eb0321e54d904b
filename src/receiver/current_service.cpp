/*
 * Reads the receiver's answers about what it plays: its current service reference and its stream
 * address, whose path lists PIDs. parseStreamAddress splits the path after the host into
 * comma-separated hex fields, readPid turns each field into a PID or unknown, and streamPidsKnown
 * decides from the PMT and video fields whether the new channel's PIDs have arrived.
 */
#include "receiver/current_service.h"

#include "receiver/service_reference.h"

namespace velmora {

namespace {

// Only CR, LF and space are trimmed, at both ends.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.remove_suffix(1);
    while (!text.empty() && (text.front() == '\n' || text.front() == '\r' || text.front() == ' '))
        text.remove_prefix(1);
    return text;
}

// A PID field: hex digits; all-ones ("ffffffff", -1 printed as unsigned) is unknown.
bool readPid(std::string_view field, std::optional<unsigned>& pid) {
    // At most eight hex digits, so the value never passes 0xffffffff.
    if (field.empty() || field.size() > 8)
        return false;
    unsigned value = 0;
    for (char c : field) {
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0)
            return false;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    // Values above 0x1fff, the largest 13-bit PID, are unknown but still accepted: "ffffffff"
    // gives nullopt, "0044" gives 68.
    pid = value > 0x1fff ? std::nullopt : std::optional<unsigned>(value);
    return true;
}

} // namespace

std::optional<std::string> parseCurrentService(std::string_view answer) {
    const std::string_view text = trimmed(answer);
    // An answer starting with "E:" means no service runs.
    if (text.substr(0, 2) == "E:")
        return std::nullopt;
    // Any other answer must parse as a service reference.
    if (!parseServiceReference(text))
        throw CurrentServiceError("the receiver's answer names no service");
    return std::string(text);
}

std::optional<StreamPids> parseStreamAddress(std::string_view answer) {
    const std::string_view text = trimmed(answer);
    if (text.substr(0, 7) != "http://" || text.size() > 1024)
        return std::nullopt;
    const std::size_t slash = text.find('/', 7);
    if (slash == std::string_view::npos)
        return std::nullopt;
    std::string_view list = text.substr(slash + 1);
    std::vector<std::optional<unsigned>> pids;
    // An empty field, from a trailing comma or an empty path, makes readPid fail and the whole
    // address is rejected.
    while (true) {
        const std::size_t comma = list.find(',');
        std::optional<unsigned> pid;
        if (!readPid(list.substr(0, comma), pid))
            return std::nullopt;
        pids.push_back(pid);
        if (comma == std::string_view::npos)
            break;
        list.remove_prefix(comma + 1);
    }
    // The first field is always 0; the PMT follows, then the video.
    if (pids.size() < 3 || pids[0] != 0u)
        return std::nullopt;
    StreamPids result;
    result.pmt = pids[1];
    result.video = pids[2];
    // Fields from the fourth on are kept in order, unknown ones included.
    result.rest.assign(pids.begin() + 3, pids.end());
    return result;
}

bool streamPidsKnown(std::string_view answer, bool radio) {
    const std::optional<StreamPids> pids = parseStreamAddress(answer);
    // For radio the video field is ignored; the PMT must be known either way.
    return pids && pids->pmt && (radio || pids->video);
}

} // namespace velmora
