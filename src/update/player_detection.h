#pragma once

#include "platform/platform.h"

#include <QString>

#include <exception>

namespace velmora {

class ModuleInstallerWindow;
namespace ui {
class EffectLabel;
}

// Start-up: writes "Lib version: " + the player library's version into the
// main window's label and, when the player program is missing, opens the
// module installer on "VLC". A failure shows "IO error : ", "Div by zero
// error : " + its text, or "Unknown error".
void detectPlayer(Platform& platform, ModuleInstallerWindow& moduleInstallerWindow,
                  ui::EffectLabel& mainLabel);

// The text shown for a failure of the player library lookup.
QString libraryFailureText(const std::exception_ptr& failure);

} // namespace velmora
