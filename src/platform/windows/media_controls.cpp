/*
 * Always refuses to start the media controls, giving the reason in why.
 */
#include "platform/windows/windows_platform.h"

namespace velmora::windowsos {

bool WindowsMediaControls::start(Handler, std::string& why) {
    why = "the media controls are not offered on Windows";
    return false;
}

} // namespace velmora::windowsos
