/*
 * Reports the background as done at once without doing anything, and names a fixed DirectX output
 * line.
 */
#include "platform/windows/windows_platform.h"

namespace velmora::windowsos {

void WindowsDesktopBackground::start(std::uint32_t, Report report) {
    report(Outcome::Done);
}

} // namespace velmora::windowsos

namespace velmora {

std::string_view desktopProfileOutputLine() {
    return "vout=vout_directx";
}

} // namespace velmora
