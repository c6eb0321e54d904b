/*
 * Converts stored setting values into their enums. videoMode matches the text exactly, so "normal"
 * is no mode.
 */
#include "settings/program_settings.h"

#include <algorithm>

namespace velmora {

std::optional<VideoMode> ProgramSettings::videoMode() const {
    if (videoModeText == "Normal")
        return VideoMode::Normal;
    if (videoModeText == "Desktop")
        return VideoMode::Desktop;
    return std::nullopt;
}

RecordMode recordModeAt(int index) {
    // Indexes out of range are clamped: 5 gives RecordAndConvert, -3 gives None.
    return static_cast<RecordMode>(std::clamp(index, -1, static_cast<int>(RecordMode::RecordAndConvert)));
}

ConnectMode connectModeAt(int index) {
    return static_cast<ConnectMode>(std::clamp(index, -1, static_cast<int>(ConnectMode::Automatic)));
}

} // namespace velmora
